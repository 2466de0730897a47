// One request on a libcurl handle and the redirects after it, followed here
// rather than by libcurl, so that every hop is checked before anything is
// sent to it and gets the proxy its own address calls for.
//
//   auto outcome = net::perform(handle, url, "POST", net::Redirects::same_origin, proxies,
//                               [&](CURL* h, const net::Hop& hop) { /* method, body, headers, callbacks */ });
#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>
#include <string_view>

#include "net/proxy.hpp"

namespace net {

inline constexpr long kMaxRedirects = 10;

// The answers that send a request elsewhere: 301, 302, 303, 307 and 308, when
// they name a Location.
[[nodiscard]] bool is_followed_redirect(long status);

enum class Redirects {
  same_origin,  // a redirect to another scheme, host or port ends the request
  any_origin,
};

// What a hop sends.
struct Hop {
  std::string url;
  // A redirect turned the request into a GET without a body: 301 and 302
  // after a POST, 303 after anything but a GET. 307 and 308 repeat it as it was.
  bool as_get = false;
};

// Sets every option of one hop on the handle, which was reset just before
// (its connections stay), except the address, the proxy and the error buffer.
using PrepareHop = std::function<void(CURL* handle, const Hop& hop)>;

struct Outcome {
  CURLcode code = CURLE_OK;  // of the last hop
  std::string error;         // one line, when code is not CURLE_OK or a redirect was refused
  bool refused = false;      // a redirect to another origin that was not followed
  [[nodiscard]] bool ok() const { return code == CURLE_OK && !refused; }
};

// Sends the request and follows at most kMaxRedirects redirects. The last
// answer, whatever its status, is the caller's to read through what `prepare`
// set up. A redirect that is refused sends nothing to its address.
[[nodiscard]] Outcome perform(CURL* handle, const std::string& url, std::string_view method, Redirects redirects,
                              const ProxyResolver* proxies, const PrepareHop& prepare);

// Scheme, host and port of an absolute address (the port given or the
// scheme's default), as libcurl reads it; none when libcurl cannot read it.
[[nodiscard]] std::optional<std::string> origin_of(const std::string& url);

}  // namespace net
