// The desktop's proxy settings as the shell reads them through GIO: a real
// settings store (GSettings' key-file store in the test's own folder), set
// with the desktop's own tool, and the API client and the updater sending
// their requests to a local proxy because those settings say so.
//
// GIO picks its proxy resolver once per process, from the desktop it finds;
// ctest runs every test in a process of its own.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/api.hpp"
#include "shell/gtk/proxies.hpp"
#include "support/needs.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"
#include "updater/http.hpp"

namespace {

using support::Reply;
using support::SeenRequest;
using support::TestServer;

enum class Desktop { gnome, other };

class DesktopProxiesTest : public testing::Test {
 protected:
  support::TempDir dir;

  // Before GIO looks at the desktop: the settings live in the test's folder.
  void use(Desktop desktop) {
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    if (desktop == Desktop::gnome) {
      ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    } else {
      ::unsetenv("XDG_CURRENT_DESKTOP");
    }
  }

  // The settings as a user changes them while the program runs.
  void set(const std::string& schema, const std::string& key, const std::string& value) {
    ASSERT_TRUE(support::run_command({"gsettings", "set", schema, key, value}, {}, dir / "gsettings.log"))
        << schema << " " << key << " " << value;
  }

  // The main loop runs in the program; here it runs until the change arrived.
  static bool settles(const net::ProxyResolver& proxies, const std::string& url, const net::Route& expected) {
    return support::eventually([&] {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      const auto r = proxies.route(url);
      return r && *r == expected;
    });
  }

  // The resolver GIO chose for this process, by its type's name.
  static std::string resolver_kind() { return G_OBJECT_TYPE_NAME(g_proxy_resolver_get_default()); }
};

constexpr const char* kAnswer = R"({"via":"account"})";
constexpr const char* kProxied = R"({"via":"proxy"})";

std::string request_me(const TestServer& account, std::shared_ptr<const net::ProxyResolver> proxies) {
  Api api = api::client(account.base_url(), "tok", "vemlo Desktop", "2.3.0");
  api.http_client.proxies = std::move(proxies);
  const auto r = api::request_json(api, api::Method::get, "/me");
  return r ? r->text() : "error: " + r.error().message;
}

TEST_F(DesktopProxiesTest, GnomeSettingsRouteTheApiClientAndTheUpdater) {
  use(Desktop::gnome);
  TestServer account([](const SeenRequest&) { return Reply{.body = kAnswer}; });
  TestServer proxy([](const SeenRequest&) { return Reply{.body = kProxied}; });
  // Loopback is left out of the settings' proxy by default; the local
  // account server stands for a remote one here.
  set("org.gnome.system.proxy", "mode", "'manual'");
  set("org.gnome.system.proxy.http", "host", "'127.0.0.1'");
  set("org.gnome.system.proxy.http", "port", std::to_string(proxy.port()));
  set("org.gnome.system.proxy", "ignore-hosts", "@as []");

  const auto proxies = std::make_shared<const shell::gtk::DesktopProxies>();
  if (resolver_kind() != "GProxyResolverGnome")
    VEMLO_NEEDS("GNOME's proxy resolver (glib-networking, gsettings-desktop-schemas); GIO chose " << resolver_kind());
  const std::string me = account.base_url() + "/api/v1/me";
  ASSERT_TRUE(settles(*proxies, me, net::Route{.proxy = "http://127.0.0.1:" + std::to_string(proxy.port())}));

  // The environment says otherwise; the desktop's settings win.
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  EXPECT_EQ(request_me(account, proxies), kProxied);
  const auto package = updater::get({.url = account.base_url() + "/package",
                                     .accept = "application/octet-stream",
                                     .max_bytes = 1024,
                                     .proxies = proxies.get()});
  ASSERT_TRUE(package) << package.error().message;
  EXPECT_EQ(std::string(package->body.begin(), package->body.end()), kProxied);
  const auto seen = proxy.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, me);
  EXPECT_EQ(seen[0].header("authorization"), "Bearer tok");
  EXPECT_EQ(seen[1].target, account.base_url() + "/package");
  EXPECT_TRUE(account.requests().empty());

  // Lookups come from the program's worker threads, several at once.
  std::vector<std::thread> workers;
  std::vector<std::string> answers(4);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    workers.emplace_back([&, i] { answers[i] = request_me(account, proxies); });
  }
  for (auto& w : workers) w.join();
  for (const auto& a : answers) EXPECT_EQ(a, kProxied);

  // The user excludes the host: straight there, though the environment names the proxy.
  ::setenv("http_proxy", proxy.base_url().c_str(), 1);
  ::setenv("no_proxy", "", 1);
  set("org.gnome.system.proxy", "ignore-hosts", "['127.0.0.0/8']");
  ASSERT_TRUE(settles(*proxies, me, net::Route{}));
  EXPECT_EQ(request_me(account, proxies), kAnswer);

  // And no proxy at all.
  set("org.gnome.system.proxy", "ignore-hosts", "@as []");
  set("org.gnome.system.proxy", "mode", "'none'");
  ASSERT_TRUE(settles(*proxies, me, net::Route{}));
  EXPECT_EQ(request_me(account, proxies), kAnswer);
  ::unsetenv("http_proxy");
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  EXPECT_EQ(proxy.requests().size(), 2u + answers.size());
}

// Outside GNOME, GIO reads the environment's proxy variables.
TEST_F(DesktopProxiesTest, ElsewhereTheEnvironmentNamesTheProxy) {
  use(Desktop::other);
  TestServer account([](const SeenRequest&) { return Reply{.body = kAnswer}; });
  TestServer proxy([](const SeenRequest&) { return Reply{.body = kProxied}; });
  ::setenv("http_proxy", proxy.base_url().c_str(), 1);
  ::setenv("no_proxy", "", 1);
  const auto proxies = std::make_shared<const shell::gtk::DesktopProxies>();
  if (resolver_kind() == "GProxyResolverGnome") GTEST_SKIP() << "GIO chose GNOME's resolver earlier in this process";
  const std::string got = request_me(account, proxies);
  const auto seen = proxy.requests();
  ::setenv("no_proxy", "127.0.0.1", 1);
  const std::string direct = request_me(account, proxies);
  ::unsetenv("http_proxy");
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  EXPECT_EQ(got, kProxied);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, account.base_url() + "/api/v1/me");
  EXPECT_EQ(direct, kAnswer);
}

}  // namespace
