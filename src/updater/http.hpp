// Blocking HTTP GET for the update flow: the release manifest and the package.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
};

// Any HTTP answer is a response, whatever its status; only a failure to get
// one (address, connection, time-out, size) is an error.
[[nodiscard]] Result<Response> get(const Request& request);

}  // namespace updater
