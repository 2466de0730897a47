// Text rules shared across the program: UTF-16 lengths and clipping (the page
// and the server count in UTF-16 units), white-space normalising, lower-casing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A text longer than limit UTF-16 units keeps the longest run of whole
// characters that fits in limit - 1 units and ends with "…"; never longer than limit.
std::string clip(std::string_view text, std::size_t limit);

namespace text {

struct Decoded {
  char32_t c;
  std::size_t width;  // bytes taken
};
// The character at byte i; an invalid byte reads as U+FFFD of width one.
Decoded next_char(std::string_view s, std::size_t i);
// Decodes UTF-8; an invalid byte reads as U+FFFD and moves one byte on.
std::vector<char32_t> decode(std::string_view s);
void append_utf8(std::string& out, char32_t c);

std::size_t utf16_len(std::string_view s);
std::size_t scalar_count(std::string_view s);

bool is_space(char32_t c);  // the Unicode White_Space property
bool is_alnum(char32_t c);  // Unicode letters and digits

// Full Unicode lower-casing (one-to-many mappings and the final sigma included).
std::string to_lower(std::string_view s);
// ASCII letters only: for identifiers that are compared without regard to case.
std::string ascii_lower(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);

// Splits at runs of white space and joins the pieces with one blank; none when empty.
std::optional<std::string> normalize(std::string_view s);
// Removes white space at both ends.
std::string_view trim(std::string_view s);

}  // namespace text
