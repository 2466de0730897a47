// Blocking HTTP GET for the update flow: the release manifest and the package.
// Redirects are followed to any http or https origin, since release hosts
// hand packages to a download host; what is installed is what the signature
// check lets through, wherever it came from.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/proxy.hpp"
#include "updater/error.hpp"

namespace updater {

struct Response {
  long status = 0;
  std::vector<unsigned char> body;
};

struct Request {
  std::string url;
  std::string accept;     // the Accept header's value
  std::size_t max_bytes;  // a longer body fails the request
  // The desktop's proxy settings; none: the environment's variables.
  const net::ProxyResolver* proxies = nullptr;
};

// Any HTTP answer is a response, whatever its status; only a failure to get
// one (address, connection, time-out, size) is an error.
[[nodiscard]] Result<Response> get(const Request& request);

}  // namespace updater
