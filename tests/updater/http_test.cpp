// The updater's own requests: redirects to a download host are followed, the
// proxy port decides the route of every hop.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fixed_proxies.hpp"
#include "support/test_server.hpp"
#include "updater/facility.hpp"
#include "updater/http.hpp"

namespace {

using support::Reply;
using support::SeenRequest;
using support::TestServer;

// Turns a response body into text for comparison.
std::string text_of(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A package request that accepts an octet stream of at most 1024 bytes, with an optional proxy
// resolver.
updater::Request package(const std::string& url, const net::ProxyResolver* proxies = nullptr) {
  return {.url = url, .accept = "application/octet-stream", .max_bytes = 1024, .proxies = proxies};
}

// Release hosts hand packages to another host; the signature, not the
// address, decides what is installed.
TEST(UpdaterHttp, FollowsRedirectsToAnyHttpOrigin) {
  TestServer download([](const SeenRequest&) { return Reply{.body = "package bytes"}; });
  TestServer release;
  // The same port on another loopback address, as well as another port.
  TestServer mirror([](const SeenRequest&) { return Reply{.body = "mirror bytes"}; }, "127.0.0.2", release.port());
  release.set_handler([&](const SeenRequest& r) {
    if (r.target == "/to-download") return Reply{.status = 302, .headers = {{"Location", download.base_url() + "/p"}}};
    if (r.target == "/to-mirror") return Reply{.status = 307, .headers = {{"Location", mirror.base_url() + "/p"}}};
    // A redirect to a file URL is refused; a redirect to itself fails once the redirect limit is
    // reached.
    if (r.target == "/to-file") return Reply{.status = 302, .headers = {{"Location", "file:///etc/passwd"}}};
    if (r.target == "/loop") return Reply{.status = 302, .headers = {{"Location", "/loop"}}};
    return Reply{.status = 404};
  });

  const auto d = updater::get(package(release.base_url() + "/to-download"));
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(d->status, 200);
  EXPECT_EQ(text_of(d->body), "package bytes");
  ASSERT_EQ(download.requests().size(), 1u);
  // The Accept header is carried to the redirected hop.
  EXPECT_EQ(download.requests()[0].header("accept"), "application/octet-stream");

  const auto m = updater::get(package(release.base_url() + "/to-mirror"));
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(text_of(m->body), "mirror bytes");

  EXPECT_FALSE(updater::get(package(release.base_url() + "/to-file")));
  const auto loop = updater::get(package(release.base_url() + "/loop"));
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.error().message.find("redirects"), std::string::npos) << loop.error().message;
}

using support::FixedProxies;

// Each hop is routed by the resolver: through a proxy, the first hop is answered by the proxy
// itself, so only one request reaches it.
TEST(UpdaterHttp, TheProxyPortRoutesEveryHop) {
  TestServer proxy([](const SeenRequest&) { return Reply{.body = "via proxy"}; });
  TestServer download([](const SeenRequest&) { return Reply{.body = "direct"}; });
  TestServer release([&](const SeenRequest&) {
    return Reply{.status = 302, .headers = {{"Location", download.base_url() + "/p"}}};
  });

  const FixedProxies through(net::Route{.proxy = proxy.base_url()});
  const auto p = updater::get(package(release.base_url() + "/p", &through));
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(text_of(p->body), "via proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // The proxy is given the absolute URL as its target, as HTTP proxy requests are.
  EXPECT_EQ(proxy.requests()[0].target, release.base_url() + "/p");

  // "Direct" from the settings goes past a proxy the environment names.
  ::setenv("http_proxy", proxy.base_url().c_str(), 1);
  ::setenv("no_proxy", "", 1);
  // An empty Route means direct; it must win over the http_proxy the environment names.
  const FixedProxies direct(net::Route{});
  const auto d = updater::get(package(release.base_url() + "/p", &direct));
  ::unsetenv("http_proxy");
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(text_of(d->body), "direct");
  EXPECT_EQ(proxy.requests().size(), 1u);
  // The resolver is asked once per hop: for the release URL and then for the redirect target.
  EXPECT_EQ(direct.asked(), (std::vector<std::string>{release.base_url() + "/p", download.base_url() + "/p"}));
}

// The facility hands its configured port to both of its requests.
TEST(UpdaterHttp, TheCheckAsksThroughTheConfiguredPort) {
  // The proxy answers every request, so the .invalid host, which never resolves, is reached only
  // through it. Its version equals the current 2.3.0, so there is no offer.
  TestServer proxy([](const SeenRequest&) { return Reply{.body = R"({"version":"2.3.0","platforms":{}})"}; });
  auto through = std::make_shared<FixedProxies>(net::Route{.proxy = proxy.base_url()});
  auto u = updater::Facility::build({.endpoints = {"http://releases.invalid/{{target}}/latest.json"},
                                     .public_key = "",
                                     .current_version = "2.3.0",
                                     .target = "linux",
                                     .arch = "x86_64",
                                     .proxies = through});
  ASSERT_TRUE(u) << u.error().message;
  const auto offer = u->check();
  ASSERT_TRUE(offer) << offer.error().message;
  EXPECT_FALSE(*offer);
  ASSERT_EQ(proxy.requests().size(), 1u);
  // {{target}} in the endpoint is filled with linux before the request goes to the proxy.
  EXPECT_EQ(proxy.requests()[0].target, "http://releases.invalid/linux/latest.json");
  EXPECT_EQ(through->asked(), std::vector<std::string>{"http://releases.invalid/linux/latest.json"});
}

}  // namespace
