// The proxy port: which proxy a request to an address goes through, as the
// desktop's settings say. The shell hands one to the API client and to the
// updater; without one (the tools, most tests) libcurl reads the proxy
// variables of the environment, as it always does.
//
//   class Fixed final : public net::ProxyResolver {
//     std::expected<net::Route, std::string> route(const std::string&) const override {
//       return net::Route{.proxy = "http://127.0.0.1:3128"};
//     }
//   };
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// Where one request goes.
struct Route {
  // A proxy as libcurl names it ("http://host:port", "socks5h://host:port",
  // user and password in it when the settings hold them); none: straight to
  // the address's own host.
  std::optional<std::string> proxy;
  bool operator==(const Route&) const = default;
};

class ProxyResolver {
 public:
  virtual ~ProxyResolver() = default;
  // Asked once for every request and every redirect, from the thread that
  // sends it, never with the engine lock held. An error text when the
  // settings give no usable answer; that request then fails.
  [[nodiscard]] virtual std::expected<Route, std::string> route(const std::string& url) const = 0;
};

// A proxy address as desktop settings write it ("direct://", "http://h:p",
// "https://h:p", "socks://h:p", "socks4://", "socks4a://", "socks5://") as a
// route. SOCKS 5 leaves name resolution to the proxy, as the settings mean it.
// None for a scheme libcurl cannot use.
[[nodiscard]] std::optional<Route> route_from_uri(std::string_view uri);

// Puts the route for the address on a libcurl handle. Without a resolver
// nothing is set, so the environment's variables apply. The resolver's error
// comes back as it is.
[[nodiscard]] std::expected<void, std::string> use_proxy(void* curl_handle, const ProxyResolver* proxies,
                                                         const std::string& url);

}  // namespace net
