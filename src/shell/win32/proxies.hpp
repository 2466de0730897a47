// The user's proxy settings as Windows keeps them for the current user (the
// Internet options: a fixed proxy with its bypass list, or an automatic
// configuration script, found or named). The shell hands it to the API client
// and the updater whenever the environment names no proxy of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/proxy.hpp"
#include "win/handle.hpp"

namespace shell::win32 {

class DesktopProxies final : public net::ProxyResolver {
 public:
  DesktopProxies();
  DesktopProxies(const DesktopProxies&) = delete;
  DesktopProxies& operator=(const DesktopProxies&) = delete;

  // Any thread. The settings are read anew for every request, so a change
  // in the Internet options applies to the next one.
  [[nodiscard]] std::expected<net::Route, std::string> route(const std::string& url) const override;

 private:
  win::InternetHandle session_;  // for running automatic configuration scripts
};

// A proxy list and bypass list as Windows writes them ("host:port",
// "http=host:port;https=host:port", "*.example;<local>") applied to one
// address. None when the address cannot be read.
[[nodiscard]] std::optional<net::Route> route_from_lists(std::wstring_view proxies, std::wstring_view bypass,
                                                         const std::string& url);

// The resolver the program hands on: none while one of libcurl's proxy
// variables is set, so the environment decides as it does everywhere else.
[[nodiscard]] std::shared_ptr<const net::ProxyResolver> system_proxies();

}  // namespace shell::win32
