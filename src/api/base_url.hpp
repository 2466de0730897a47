// Which account server the program talks to.
#pragma once

#include <string>
#include <string_view>

namespace api {

// The web application's own origin, used unless VEMLO_BASE_URL names another.
inline constexpr std::string_view kBuiltInOrigin = "https://vemlo.app";

// The application base address: VEMLO_BASE_URL's value when it is set and not
// empty, else the built-in origin. `value` is the variable's value or null.
inline std::string application_base_url(const char* value) {
  if (value != nullptr && *value != '\0') return value;
  return std::string(kBuiltInOrigin);
}

}  // namespace api
