#include "text/text.hpp"

#include <algorithm>
#include <iterator>

#include "text/unicode.hpp"

namespace text {

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) out.push_back(unicode::next_char(s, pos));
  return out;
}

std::size_t utf16_len(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size();) n += unicode::next_char(s, pos) >= 0x10000 ? 2 : 1;
  return n;
}

std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) unicode::next_char(s, pos);
  return n;
}

bool is_alnum(char32_t c) { return unicode::is_alnum(c); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> normalize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending_blank = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = unicode::next_char(s, pos);
    if (unicode::is_white_space(c)) {
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    unicode::append_utf8(out, c);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string_view trim(std::string_view s) {
  std::size_t first = s.size(), last = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t at = pos;
    if (!unicode::is_white_space(unicode::next_char(s, pos))) {
      if (first == s.size()) first = at;
      last = pos;
    }
  }
  if (first == s.size()) return s.substr(0, 0);
  return s.substr(first, last - first);
}

}  // namespace text

std::string clip(std::string_view s, std::size_t limit) {
  // No character takes more UTF-16 units than UTF-8 bytes.
  if (s.size() <= limit || text::utf16_len(s) <= limit) return std::string(s);
  std::string out;
  std::size_t units = 0;
  const std::size_t keep = limit == 0 ? 0 : limit - 1;
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = unicode::next_char(s, pos);
    const std::size_t w = c >= 0x10000 ? 2 : 1;
    if (units + w > keep) break;
    units += w;
    unicode::append_utf8(out, c);
  }
  out.append("\xe2\x80\xa6");
  return out;
}
