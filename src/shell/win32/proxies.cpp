#include "shell/win32/proxies.hpp"

// WinHTTP's header needs the sockets header before the rest of Windows.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <array>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "net/transfer.hpp"
#include "win/memory.hpp"
#include "win/wide.hpp"

namespace shell::win32 {

namespace {

// The variables libcurl takes a proxy from. Windows' environment ignores
// case, so the upper-case spellings are found too.
constexpr std::array<const char*, 3> kProxyVariables = {"http_proxy", "https_proxy", "all_proxy"};

std::wstring lower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// Entries are separated by semicolons or white space.
std::vector<std::wstring> entries(std::wstring_view list) {
  std::vector<std::wstring> out;
  std::wstring current;
  for (const wchar_t c : list) {
    if (c == L';' || std::iswspace(c)) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// '*' stands for any run of characters.
bool glob(std::wstring_view pattern, std::wstring_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == L'*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (glob(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && glob(pattern.substr(1), text.substr(1));
}

struct Target {
  std::wstring scheme;
  std::wstring host;  // lower case, IPv6 in brackets
  std::wstring port;
};

std::optional<Target> target_of(const std::string& url) {
  // "scheme://host:port", lower case, the port always there.
  const auto origin = net::origin_of(url);
  if (!origin) return std::nullopt;
  const std::wstring o = win::widen(*origin);
  const auto sep = o.find(L"://");
  const auto colon = o.rfind(L':');
  if (sep == std::wstring::npos || colon <= sep + 2) return std::nullopt;
  return Target{o.substr(0, sep), o.substr(sep + 3, colon - sep - 3), o.substr(colon + 1)};
}

// One bypass entry: "<local>" (names without a dot), else a host pattern
// with an optional scheme before it and port after it.
bool bypassed(std::wstring_view entry, const Target& t) {
  std::wstring pattern = lower(entry);
  if (pattern == L"<local>") return t.host.find(L'.') == std::wstring::npos && t.host.front() != L'[';
  if (const auto sep = pattern.find(L"://"); sep != std::wstring::npos) {
    if (pattern.substr(0, sep) != t.scheme) return false;
    pattern.erase(0, sep + 3);
  }
  const auto colon = pattern.rfind(L':');
  const bool has_port = colon != std::wstring::npos && pattern.find(L']', colon) == std::wstring::npos &&
                        (pattern.front() != L'[' || pattern.rfind(L']') < colon);
  if (has_port) {
    if (pattern.substr(colon + 1) != t.port) return false;
    pattern.erase(colon);
  }
  return glob(pattern, t.host);
}

// One proxy entry's server ("host:port" or "scheme://host:port"); the
// proxies of the Internet options are spoken to in plain HTTP, whatever
// the address's scheme.
std::optional<net::Route> server_route(std::wstring_view server, bool socks) {
  const std::string s = win::narrow(server);
  if (s.find("://") != std::string::npos) return net::route_from_uri(s);
  return net::route_from_uri((socks ? "socks4://" : "http://") + s);
}

std::wstring_view text(const wchar_t* s) { return s ? std::wstring_view(s) : std::wstring_view(); }

}  // namespace

std::optional<net::Route> route_from_lists(std::wstring_view proxies, std::wstring_view bypass,
                                           const std::string& url) {
  const auto t = target_of(url);
  if (!t) return std::nullopt;
  for (const auto& entry : entries(bypass)) {
    if (bypassed(entry, *t)) return net::Route{};
  }
  // The address's own scheme first, then an entry for every scheme, then SOCKS.
  std::optional<std::wstring> own, any, socks;
  for (const auto& entry : entries(proxies)) {
    const auto eq = entry.find(L'=');
    if (eq == std::wstring::npos) {
      if (!any) any = entry;
      continue;
    }
    const std::wstring key = lower(std::wstring_view(entry).substr(0, eq));
    const std::wstring server = entry.substr(eq + 1);
    if (server.empty()) continue;
    if (key == t->scheme && !own) own = server;
    if (key == L"socks" && !socks) socks = server;
  }
  if (own) return server_route(*own, false);
  if (any) return server_route(*any, false);
  if (socks) return server_route(*socks, true);
  return net::Route{};
}

DesktopProxies::DesktopProxies()
    : session_(WinHttpOpen(L"vemlo Desktop", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0)) {}

std::expected<net::Route, std::string> DesktopProxies::route(const std::string& url) const {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG c{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&c)) {
    // No settings for this user: straight to the server.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return net::Route{};
    return std::unexpected("the proxy settings of Windows cannot be read (error " + std::to_string(GetLastError()) +
                           ")");
  }
  // WinHTTP hands its texts to the caller.
  const win::GlobalMemory<wchar_t> config_url(c.lpszAutoConfigUrl), proxies(c.lpszProxy), bypass(c.lpszProxyBypass);
  if ((c.fAutoDetect || c.lpszAutoConfigUrl) && session_) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (c.lpszAutoConfigUrl) {
      options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = c.lpszAutoConfigUrl;
    }
    if (c.fAutoDetect) {
      options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO found{};
    const std::wstring wide_url = win::widen(url);
    if (WinHttpGetProxyForUrl(session_.get(), wide_url.c_str(), &options, &found)) {
      const win::GlobalMemory<wchar_t> found_proxies(found.lpszProxy), found_bypass(found.lpszProxyBypass);
      if (found.dwAccessType == WINHTTP_ACCESS_TYPE_NO_PROXY || !found.lpszProxy) return net::Route{};
      if (auto r = route_from_lists(text(found.lpszProxy), text(found.lpszProxyBypass), url)) return *r;
      return std::unexpected("the proxy of the automatic configuration cannot be used for " + url);
    }
    // No script found or it failed: the fixed settings apply, as in the
    // system's own programs.
  }
  if (!c.lpszProxy) return net::Route{};
  if (auto r = route_from_lists(text(c.lpszProxy), text(c.lpszProxyBypass), url)) return *r;
  return std::unexpected("no proxy of the system settings can be used for " + url);
}

std::shared_ptr<const net::ProxyResolver> system_proxies() {
  for (const char* name : kProxyVariables) {
    const char* value = std::getenv(name);
    if (value && *value) return nullptr;
  }
  return std::make_shared<const DesktopProxies>();
}

}  // namespace shell::win32
