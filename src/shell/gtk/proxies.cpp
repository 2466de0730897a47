/*
 * Wraps GIO's default proxy resolver, holding its own reference for the object's lifetime. route
 * asks it for the URL's proxies and takes the first one net::route_from_uri accepts; otherwise it
 * returns an error text.
 */
#include "shell/gtk/proxies.hpp"

namespace shell::gtk {

DesktopProxies::DesktopProxies() : resolver_(G_PROXY_RESOLVER(g_object_ref(g_proxy_resolver_get_default()))) {}

DesktopProxies::~DesktopProxies() { g_object_unref(resolver_); }

std::expected<net::Route, std::string> DesktopProxies::route(const std::string& url) const {
  GError* error = nullptr;
  gchar** proxies = g_proxy_resolver_lookup(resolver_, url.c_str(), nullptr, &error);
  if (proxies == nullptr) {
    // GIO may fail without setting error, so a fixed text is returned then.
    std::string text = error != nullptr ? error->message : "the proxy lookup failed";
    g_clear_error(&error);
    return std::unexpected(std::move(text));
  }
  std::optional<net::Route> route;
  for (gchar** p = proxies; *p != nullptr && !route; ++p) route = net::route_from_uri(*p);
  g_strfreev(proxies);
  if (!route) return std::unexpected("no proxy of the system settings can be used for " + url);
  return std::move(*route);
}

}  // namespace shell::gtk
