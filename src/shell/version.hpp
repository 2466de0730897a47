// The version text, as the rest of the program knows it.
#pragma once

#include <string_view>

namespace shell {
inline constexpr std::string_view kVersion = "2.3.0";
}
