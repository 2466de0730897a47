// Text rules built on the Unicode basics: UTF-16 lengths and clipping (the
// page and the server count in UTF-16 units), white-space normalising and
// trimming, letters and digits, ASCII-only case rules for identifiers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A text longer than limit UTF-16 units keeps the longest run of whole
// characters that fits in limit - 1 units and ends with "…"; never longer than limit.
std::string clip(std::string_view text, std::size_t limit);

namespace text {

std::vector<char32_t> decode(std::string_view s);
std::size_t utf16_len(std::string_view s);
std::size_t scalar_count(std::string_view s);

bool is_alnum(char32_t c);  // Unicode letters and digits

// ASCII letters only: for identifiers that are compared without regard to case.
std::string ascii_lower(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);

// Splits at runs of white space and joins the pieces with one blank; none when empty.
std::optional<std::string> normalize(std::string_view s);
// Removes white space at both ends.
std::string_view trim(std::string_view s);

}  // namespace text
