#include "net/proxy.hpp"

#include <curl/curl.h>

#include <array>
#include <utility>

#include "text/text.hpp"

namespace net {

namespace {

// The settings' scheme and libcurl's for the same kind of proxy.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kSchemes = {{
    {"http", "http"},
    {"https", "https"},
    {"socks", "socks5h"},
    {"socks5", "socks5h"},
    {"socks4a", "socks4a"},
    {"socks4", "socks4"},
}};

}  // namespace

std::optional<Route> route_from_uri(std::string_view uri) {
  const auto colon = uri.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string scheme = text::ascii_lower(uri.substr(0, colon));
  const std::string_view rest = uri.substr(colon + 3);
  if (scheme == "direct") return Route{};
  if (rest.empty()) return std::nullopt;
  for (const auto& [settings, curl] : kSchemes) {
    if (scheme == settings) return Route{.proxy = std::string(curl) + "://" + std::string(rest)};
  }
  return std::nullopt;
}

std::expected<void, std::string> use_proxy(void* curl_handle, const ProxyResolver* proxies, const std::string& url) {
  if (proxies == nullptr) return {};
  auto route = proxies->route(url);
  if (!route) return std::unexpected(std::move(route.error()));
  CURL* h = static_cast<CURL*>(curl_handle);
  // An empty proxy is libcurl's "none, whatever the environment says"; with a
  // proxy, the environment's exceptions are the settings' business, not ours.
  curl_easy_setopt(h, CURLOPT_PROXY, route->proxy ? route->proxy->c_str() : "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  return {};
}

}  // namespace net
