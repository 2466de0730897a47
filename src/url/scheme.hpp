// What every step of URL reading shares: the input as the standard cleans it
// before reading, and the special schemes with their default ports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url {

// Surrounding controls and spaces removed, tabs and line breaks removed
// wherever they stand, ill-formed UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string cleaned_input(std::string_view text);

// The scheme at the start of a cleaned input, as written (a letter, then
// letters, digits, "+", "-" or "."), when ":" follows it.
[[nodiscard]] std::optional<std::string_view> leading_scheme(std::string_view input);

// The default port of a special scheme; none for file and other schemes.
[[nodiscard]] std::optional<unsigned> default_port(std::string_view scheme);

}  // namespace url
