// The desktop's proxy settings, as GIO's default proxy resolver reads them:
// GNOME's settings (org.gnome.system.proxy) on a GNOME desktop, else
// libproxy's reading of the environment's proxy variables. The shell hands it
// to the API client and the updater.
#pragma once

#include <gio/gio.h>

#include "net/proxy.hpp"

namespace shell::gtk {

class DesktopProxies final : public net::ProxyResolver {
 public:
  // Made on the main thread: GNOME's resolver hears of changed settings
  // through the main loop that was current when it was made.
  DesktopProxies();
  ~DesktopProxies() override;
  DesktopProxies(const DesktopProxies&) = delete;
  DesktopProxies& operator=(const DesktopProxies&) = delete;

  // Any thread: GIO's resolvers answer lookups from any thread (the libproxy
  // one runs each on GIO's own pool, the GNOME one guards its settings with a
  // lock). The first proxy of GIO's list that libcurl can use.
  [[nodiscard]] std::expected<net::Route, std::string> route(const std::string& url) const override;

 private:
  GProxyResolver* resolver_;
};

}  // namespace shell::gtk
