// The user's proxy settings of Windows, written to the registry as the
// Internet options write them, reaching real requests of the API client.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/api.hpp"
#include "shell/win32/proxies.hpp"
#include "support/env.hpp"
#include "support/test_server.hpp"

namespace {

using shell::win32::DesktopProxies;
using support::Reply;
using support::SeenRequest;
using support::TestServer;

// Both keys are under the current user's hive. The constructor writes the plain values under the
// first key and the binary connection settings under the second, and the destructor deletes from
// both.
constexpr const wchar_t* kSettingsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const wchar_t* kConnectionsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// Appends v as four bytes, lowest first, the byte order of the connection's binary settings; 300
// becomes 2C 01 00 00.
void put_le32(std::vector<BYTE>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Writes a length-prefixed string with no terminator: the byte count, then the bytes. An empty
// string adds only four zero bytes, as the script field below does.
void put_text(std::vector<BYTE>& out, const std::string& s) {
  put_le32(out, static_cast<std::uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// A fixed proxy in the current user's settings, in both the places the
// options keep it (Wine's WinHTTP reads only the connection's binary
// settings), removed again at the end of the test.
class UserProxySetting {
 public:
  // Writes the proxy to both places before any request is made. A failure to create either key is
  // reported by EXPECT_EQ, but the constructor goes on.
  UserProxySetting(const std::string& server, const std::string& bypass) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD enable = 1;
    RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable), sizeof enable);
    set_text(key, L"ProxyServer", server);
    set_text(key, L"ProxyOverride", bypass);
    RegCloseKey(key);

    // The connection's settings: version, change counter, flags (direct
    // and a fixed proxy), then the proxy, the bypass list and no script.
    std::vector<BYTE> blob;
    put_le32(blob, 0x46);
    put_le32(blob, 1);
    put_le32(blob, 0x1 | 0x2);
    put_text(blob, server);
    put_text(blob, bypass);
    put_text(blob, "");
    blob.resize(blob.size() + 32, 0);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kConnectionsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"DefaultConnectionSettings", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
    RegCloseKey(key);
  }
  // Deletes the four values rather than restoring any that were there before, so each setting ends
  // with no fixed proxy for the user; the keys themselves stay.
  ~UserProxySetting() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"ProxyEnable");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"ProxyServer");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"ProxyOverride");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kConnectionsKey, L"DefaultConnectionSettings");
  }
  // Copies are refused because each copy's destructor would delete the same values while the other
  // still stood.
  UserProxySetting(const UserProxySetting&) = delete;
  UserProxySetting& operator=(const UserProxySetting&) = delete;

 private:
  static void set_text(HKEY key, const wchar_t* name, const std::string& value) {
    const std::wstring w(value.begin(), value.end());
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                   static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
  }
};

std::string host_port(const TestServer& s) { return "127.0.0.1:" + std::to_string(s.port()); }

TEST(WindowsProxies, ListsOfTheOptionsBecomeRoutes) {
  // A list naming schemes picks by the URL's scheme, takes spaces or semicolons and any letter
  // case, and falls back to a socks entry. An entry for another scheme alone means direct. Bypass
  // entries ignore case, a wildcard must match the whole host, <local> covers only dotless hosts,
  // and a port or scheme narrows an entry.
  struct Case {
    const wchar_t* proxies;
    const wchar_t* bypass;
    const char* url;
    std::optional<std::string> proxy;  // none: straight to the server
  } cases[] = {
      {L"proxy.test:3128", L"", "https://vemlo.example/api", "http://proxy.test:3128"},
      {L"http=web.test:80;https=secure.test:8443", L"", "https://vemlo.example/", "http://secure.test:8443"},
      {L"http=web.test:80;https=secure.test:8443", L"", "http://vemlo.example/", "http://web.test:80"},
      {L"HTTPS=secure.test:8443 http=web.test:80", L"", "https://vemlo.example/", "http://secure.test:8443"},
      {L"ftp=ftp.test:21", L"", "https://vemlo.example/", std::nullopt},
      {L"socks=socks.test:1080", L"", "https://vemlo.example/", "socks4://socks.test:1080"},
      {L"https=secure.test:8443;socks=socks.test:1080", L"", "http://vemlo.example/", "socks4://socks.test:1080"},
      {L"http://proxy.test:3128", L"", "https://vemlo.example/", "http://proxy.test:3128"},
      {L"proxy.test:3128", L"*.example", "https://vemlo.example/", std::nullopt},
      {L"proxy.test:3128", L"*.EXAMPLE", "https://VEMLO.example/", std::nullopt},
      {L"proxy.test:3128", L"*.example", "https://vemlo.example.evil.test/", "http://proxy.test:3128"},
      {L"proxy.test:3128", L"other.test; vemlo.example", "https://vemlo.example/", std::nullopt},
      {L"proxy.test:3128", L"<local>", "http://intranet/", std::nullopt},
      {L"proxy.test:3128", L"<local>", "http://intranet.example/", "http://proxy.test:3128"},
      {L"proxy.test:3128", L"vemlo.example:8443", "https://vemlo.example:8443/", std::nullopt},
      {L"proxy.test:3128", L"vemlo.example:8443", "https://vemlo.example/", "http://proxy.test:3128"},
      {L"proxy.test:3128", L"http://vemlo.example", "http://vemlo.example/", std::nullopt},
      {L"proxy.test:3128", L"http://vemlo.example", "https://vemlo.example/", "http://proxy.test:3128"},
      {L"proxy.test:3128", L"127.0.0.*", "http://127.0.0.1:8080/", std::nullopt},
      {L"", L"", "https://vemlo.example/", std::nullopt},
  };
  // Every URL here is well formed, so each call must give a route; a route with an empty proxy
  // means a direct connection.
  for (const auto& c : cases) {
    const auto route = shell::win32::route_from_lists(c.proxies, c.bypass, c.url);
    ASSERT_TRUE(route) << c.url;
    EXPECT_EQ(route->proxy, c.proxy) << c.url;
  }
  // An address that cannot be parsed gives no route at all, which differs from a route without a
  // proxy.
  EXPECT_FALSE(shell::win32::route_from_lists(L"proxy.test:3128", L"", "not an address"));
}

// The options' proxy carries the API client's request; an address on its
// bypass list goes straight to the server.
TEST(WindowsProxies, TheUsersProxyCarriesRequestsUnlessBypassed) {
  // Each server answers with its own name, so the body tells which one received the request.
  TestServer account([](const SeenRequest&) { return Reply{.body = R"({"via":"account"})"}; });
  TestServer proxy([](const SeenRequest&) { return Reply{.body = R"({"via":"proxy"})"}; });
  // One resolver serves both blocks. The second block expects the changed bypass list to count, so
  // the settings must be read again for that request.
  auto proxies = std::make_shared<const DesktopProxies>();
  Api api = api::client(account.base_url(), std::string("t"), "vemlo Desktop", "1.0.0");
  api.http_client.proxies = proxies;

  {
    const UserProxySetting setting(host_port(proxy), "other.test;<local>");
    const auto r = api::request_json(api, api::Method::get, "/me");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->text(), R"({"via":"proxy"})");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // The proxy receives the account server's full address as the request target, not only the
    // path.
    EXPECT_EQ(proxy.requests()[0].target, account.base_url() + "/api/v1/me");
    EXPECT_TRUE(account.requests().empty());
  }
  {
    const UserProxySetting setting(host_port(proxy), "other.test;127.0.0.*");
    const auto r = api::request_json(api, api::Method::get, "/me");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->text(), R"({"via":"account"})");
    // The proxy's count stays at the one request from the first block.
    EXPECT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(account.requests().size(), 1u);
  }
}

// Without settings of the user's, Wine asks for automatic detection, which
// finds no script on this machine: straight to the server.
TEST(WindowsProxies, WithoutSettingsRequestsGoStraight) {
  TestServer account;
  Api api = api::client(account.base_url(), std::string("t"), "vemlo Desktop", "1.0.0");
  api.http_client.proxies = std::make_shared<const DesktopProxies>();
  const auto r = api::request_json(api, api::Method::get, "/me");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(account.requests().size(), 1u);
}

// The environment's proxy variables keep their word: then the program
// hands on no resolver of its own.
TEST(WindowsProxies, AProxyVariableLeavesTheChoiceToTheEnvironment) {
  // The lower-case names are cleared first, so the check below expects a resolver while none of
  // them is set.
  support::unset_env("http_proxy");
  support::unset_env("https_proxy");
  support::unset_env("all_proxy");
  EXPECT_NE(shell::win32::system_proxies(), nullptr);
  // Upper- and lower-case names are both tried, each unset again before the next, so each name
  // alone turns the resolver off.
  for (const char* name : {"HTTPS_PROXY", "http_proxy", "ALL_PROXY"}) {
    support::set_env(name, "http://127.0.0.1:9");
    EXPECT_EQ(shell::win32::system_proxies(), nullptr) << name;
    support::unset_env(name);
  }
}

}  // namespace
