// Unicode text rules shared by the whole program. No
// locale is involved: the results are the same on every machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unicode {

// Full Unicode lower-casing (one character may become several, and a capital
// sigma at the end of a word becomes the final form). Bytes that are not
// well-formed UTF-8 come out as U+FFFD, as valid_utf8 would write them.
std::string to_lower(std::string_view text);

// The text with every maximal ill-formed byte run replaced by one U+FFFD, so
// that bytes from the system can go into records that must hold valid UTF-8.
std::string valid_utf8(std::string_view bytes);

// Letters and digits: the characters that make up words.
bool is_alnum(char32_t c);

// Unicode White_Space, the characters the trimming and splitting rules use.
bool is_white_space(char32_t c);

// Decodes the character at `pos` and moves `pos` past it; an ill-formed run
// gives U+FFFD and moves past the run. `pos` must be before the end.
char32_t next_char(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

// UTF-16 text (Windows names and window texts) as UTF-8; a lone surrogate,
// which no UTF-8 text can carry, becomes U+FFFD. Works on char16_t and on a
// 16-bit wchar_t alike.
template <class Unit>
std::string utf16_to_utf8(const Unit* units, std::size_t count) {
  static_assert(sizeof(Unit) == 2);
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t c = static_cast<char16_t>(units[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
      const char32_t d = static_cast<char16_t>(units[i + 1]);
      if (d >= 0xDC00 && d <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, c >= 0xD800 && c <= 0xDFFF ? char32_t{0xFFFD} : c);
  }
  return out;
}

}  // namespace unicode
