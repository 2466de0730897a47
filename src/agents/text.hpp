// Text helpers for what the scanner reads from other programs' files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace agents::text {

// Appends bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
void append_utf8_lossy(std::string& out, std::string_view bytes);
std::string utf8_lossy(std::string_view bytes);

// Drops Unicode white space at both ends of valid UTF-8 text.
std::string_view trim(std::string_view s);

// Text longer than `limit` UTF-16 units keeps the longest run of whole
// characters of at most limit - 1 units and ends with "…".
std::string clip(std::string_view s, std::size_t limit);

std::string ascii_lower(std::string_view s);

}  // namespace agents::text
