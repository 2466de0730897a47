/*
 * UTF-8 helpers built on one decoder. next_char reads one character, or U+FFFD for a single bad
 * byte, and decoding, trimming, lengths, lower-casing and clipping all step through text with it,
 * so they all treat invalid bytes alike. Classes beyond ASCII come from the C library under a
 * C.UTF-8 locale made once, with the plain C locale taken when that one is missing.
 */
#include "common/text.hpp"

#include <clocale>
#include <cwctype>

#include <locale.h>

namespace text {

namespace {

// The C library's Unicode character classes, independent of the process locale.
locale_t unicode_locale() {
  // A function-local static: built once on first use and shared by every later call.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

bool cased_letter(char32_t c) {
  auto l = unicode_locale();
  return iswupper_l(static_cast<wint_t>(c), l) || iswlower_l(static_cast<wint_t>(c), l);
}

}  // namespace

Decoded next_char(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 110xxxxx means two bytes, 1110xxxx three, 11110xxx
  // four. A stray continuation byte gives 0. For example, 0xC3 >> 5 is 6, so it starts two bytes.
  const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
  // A sequence cut off by the end of the text fails here, before any byte past the end is read.
  bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
  for (int k = 1; ok && k < len; ++k) {
    const auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    ok = (cb & 0xc0) == 0x80;
    c = (c << 6) | (cb & 0x3f);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin is indexed by len, so 0xC0 0x80 decodes to 0, which is below 0x80 and refused as
  // overlong.
  if (ok && (c < kMin[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))) ok = false;
  // Only the lead byte is consumed on failure, so decoding resumes at the next byte, which may
  // start a valid character.
  if (!ok) return {0xfffd, 1};
  return {c, static_cast<std::size_t>(len)};
}

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto d = next_char(s, i);
    out.push_back(d.c);
    i += d.width;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

std::size_t utf16_len(std::string_view s) {
  std::size_t n = 0;
  // Characters from U+10000 up take a surrogate pair, two units.
  for (char32_t c : decode(s)) n += c >= 0x10000 ? 2 : 1;
  return n;
}

std::size_t scalar_count(std::string_view s) { return decode(s).size(); }

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

bool is_alnum(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return iswalnum_l(static_cast<wint_t>(c), unicode_locale()) != 0;
}

std::string to_lower(std::string_view s) {
  const auto chars = decode(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    } else if (c == 0x130) {  // capital I with dot above lowers to i + combining dot
      append_utf8(out, U'i');
      append_utf8(out, 0x307);
    } else if (c == 0x3a3) {  // capital sigma ends a word as the final form
      // Sigma takes the final form only after a cased letter and not before one, so a word-final
      // capital sigma lowers to U+03C2.
      const bool after_letter = i > 0 && cased_letter(chars[i - 1]);
      const bool before_letter = i + 1 < chars.size() && cased_letter(chars[i + 1]);
      append_utf8(out, after_letter && !before_letter ? 0x3c2 : 0x3c3);
    } else {
      append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode_locale())));
    }
  }
  return out;
}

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
  for (char32_t c : decode(s)) {
    if (is_space(c)) {
      // A blank is owed only once text has been written, so leading white space drops, and a
      // trailing run leaves a blank that is never written.
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    append_utf8(out, c);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string_view trim(std::string_view s) {
  // first stays at s.size() until a non-space character is seen, which also marks an empty or
  // all-space text.
  std::size_t first = s.size(), last = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto d = next_char(s, i);
    if (!is_space(d.c)) {
      if (first == s.size()) first = i;
      last = i + d.width;
    }
    i += d.width;
  }
  if (first == s.size()) return s.substr(0, 0);
  return s.substr(first, last - first);
}

}  // namespace text

std::string clip(std::string_view s, std::size_t limit) {
  if (text::utf16_len(s) <= limit) return std::string(s);
  std::string out;
  std::size_t units = 0;
  // One unit is held back for the ellipsis. For example, limit 5 with "abcdefg" keeps "abcd" and
  // adds "…", 5 units in all.
  const std::size_t keep = limit == 0 ? 0 : limit - 1;
  for (char32_t c : text::decode(s)) {
    const std::size_t w = c >= 0x10000 ? 2 : 1;
    // A two-unit character that would pass keep ends the run, even if a one-unit character after
    // it would still fit.
    if (units + w > keep) break;
    units += w;
    text::append_utf8(out, c);
  }
  out.append("\xe2\x80\xa6");
  return out;
}
