/*
 * Percent-encodes bytes by the set of the URL part they go into, and decodes "%XX" escapes in one
 * pass; append_encoded asks in_encode_set about each byte.
 */
#include "url/percent.hpp"

namespace url {

namespace {

constexpr std::string_view kFragmentExtra = " \"<>`";
constexpr std::string_view kQueryExtra = " \"#<>";
constexpr std::string_view kSpecialQueryExtra = " \"#<>'";
constexpr std::string_view kPathExtra = " \"#<>?^`{}";

// Case folds by setting bit 0x20, so "F" and "f" both give 15; anything that is not a hex digit
// gives -1.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char b, EncodeSet set) {
  // Controls, DEL and every byte of a multi-byte UTF-8 character are encoded in all sets.
  if (b < 0x20 || b > 0x7E) return true;
  const char c = static_cast<char>(b);
  switch (set) {
    case EncodeSet::c0_control: return false;
    case EncodeSet::fragment: return kFragmentExtra.find(c) != std::string_view::npos;
    case EncodeSet::query: return kQueryExtra.find(c) != std::string_view::npos;
    case EncodeSet::special_query: return kSpecialQueryExtra.find(c) != std::string_view::npos;
    case EncodeSet::path: return kPathExtra.find(c) != std::string_view::npos;
  }
  return true;
}

void append_encoded(std::string& out, std::string_view s, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (in_encode_set(b, set)) {
      out += '%';
      // The byte splits into two upper-case hex digits, so 0xE9 is written as "%E9".
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
}

std::string percent_decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // One pass only: "%2541" becomes "%41", not "A"; "%4g" and a trailing "%4" stay as written.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace url
