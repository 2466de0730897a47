// Unicode text rules shared by the catalogue, the observer and the tick. No
// locale is involved: the results are the same on every machine.
#pragma once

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

// Unicode White_Space, the characters the trimming and splitting rules use.
bool is_white_space(char32_t c);

// Decodes the character at `pos` and moves `pos` past it; an ill-formed run
// gives U+FFFD and moves past the run. `pos` must be before the end.
char32_t next_char(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

}  // namespace unicode
