#include <gtest/gtest.h>

#include "net/proxy.hpp"
#include "net/transfer.hpp"

namespace {

TEST(Net, ProxyAddressesOfTheSettingsBecomeLibcurlRoutes) {
  struct Case {
    const char* uri;
    std::optional<net::Route> route;
  } cases[] = {
      {"direct://", net::Route{}},
      {"DIRECT://", net::Route{}},
      {"http://127.0.0.1:3128", net::Route{.proxy = "http://127.0.0.1:3128"}},
      {"http://user:pw@proxy.test:8080", net::Route{.proxy = "http://user:pw@proxy.test:8080"}},
      {"https://proxy.test:443", net::Route{.proxy = "https://proxy.test:443"}},
      // SOCKS as the settings mean it: the proxy resolves the names.
      {"socks://proxy.test:1080", net::Route{.proxy = "socks5h://proxy.test:1080"}},
      {"socks5://proxy.test:1080", net::Route{.proxy = "socks5h://proxy.test:1080"}},
      {"socks4a://proxy.test:1080", net::Route{.proxy = "socks4a://proxy.test:1080"}},
      {"socks4://proxy.test:1080", net::Route{.proxy = "socks4://proxy.test:1080"}},
      {"rtsp://proxy.test:554", std::nullopt},
      {"ftp://proxy.test:21", std::nullopt},
      {"http://", std::nullopt},
      {"proxy.test:3128", std::nullopt},
      {"://proxy.test", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(net::route_from_uri(c.uri), c.route) << c.uri;
}

TEST(Net, OriginsAreSchemeHostAndPort) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:8080/api/v1/activity", "http://127.0.0.1:8080/elsewhere?x=1", true},
      {"https://vemlo.example/a", "https://vemlo.example:443/b", true},
      {"http://vemlo.example/a", "http://vemlo.example:80/b", true},
      {"https://VEMLO.example/a", "HTTPS://vemlo.example/b", true},
      {"http://user:pw@127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
      {"http://127.0.0.1:8080/a", "http://127.0.0.2:8080/a", false},
      {"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},
      {"http://vemlo.example/a", "https://vemlo.example/a", false},
      {"https://vemlo.example/a", "https://vemlo.example.evil.test/a", false},
      {"http://[::1]:8080/a", "http://[::1]:8080/b", true},
      {"http://[::1]:8080/a", "http://127.0.0.1:8080/b", false},
  };
  for (const auto& c : cases) {
    const auto a = net::origin_of(c.a);
    const auto b = net::origin_of(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(*a == *b, c.same) << c.a << " " << c.b;
  }
  EXPECT_EQ(net::origin_of("https://vemlo.example/a"), "https://vemlo.example:443");
  EXPECT_FALSE(net::origin_of("file:///etc/passwd"));
  EXPECT_FALSE(net::origin_of("not a url"));
}

TEST(Net, OnlyTheFiveRedirectStatusesAreFollowed) {
  for (long status = 100; status < 600; ++status) {
    const bool followed = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    EXPECT_EQ(net::is_followed_redirect(status), followed) << status;
  }
}

}  // namespace
