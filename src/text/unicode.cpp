#include "text/unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace unicode {
namespace {

struct LowerRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::uint32_t stride;
};
struct LowerMulti {
  char32_t from;
  char32_t to[3];  // unused places are 0
};
struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "text/lower_case_table.inc"

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

template <std::size_t N>
bool in_ranges(const CodeRange (&ranges)[N], char32_t c) {
  auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                             [](char32_t v, const CodeRange& r) { return v < r.first; });
  return it != std::begin(ranges) && c <= std::prev(it)->last;
}

char32_t lower_single(char32_t c) {
  auto it = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), c,
                             [](char32_t v, const LowerRun& r) { return v < r.first; });
  if (it == std::begin(kLowerRuns)) return c;
  const LowerRun& run = *std::prev(it);
  if (c > run.last || (c - run.first) % run.stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + run.delta);
}

bool case_ignorable(char32_t c) { return in_ranges(kCaseIgnorable, c); }
bool cased(char32_t c) { return in_ranges(kCasedOnly, c); }

// A capital sigma is final when a cased letter comes before it and none after
// it, looking past case-ignorable characters (apostrophes, accents) both ways.
bool sigma_is_final(const std::vector<char32_t>& text, std::size_t at) {
  std::size_t i = at;
  while (i > 0 && case_ignorable(text[i - 1])) --i;
  if (i == 0 || !cased(text[i - 1])) return false;
  std::size_t j = at + 1;
  while (j < text.size() && case_ignorable(text[j])) ++j;
  return j == text.size() || !cased(text[j]);
}

bool is_continuation(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return b >= low && b <= high;
}

}  // namespace

char32_t next_char(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  char32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0Fu;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07u;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return kReplacement;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const bool ok = pos + k < text.size() && (k == 1 ? is_continuation(byte(k), low, high) : is_continuation(byte(k)));
    if (!ok) {
      pos += k;  // the well-formed prefix is replaced as one unit
      return kReplacement;
    }
    c = (c << 6) | (byte(k) & 0x3Fu);
  }
  pos += need + 1;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  const auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) append_utf8(out, next_char(bytes, pos));
  return out;
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
    for (char ch : text) out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + ('a' - 'A')) : ch);
    return out;
  }
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) chars.push_back(next_char(text, pos));
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == kCapitalSigma) {
      append_utf8(out, sigma_is_final(chars, i) ? kFinalSigma : kSmallSigma);
      continue;
    }
    const auto multi =
        std::find_if(std::begin(kLowerMulti), std::end(kLowerMulti), [c](const LowerMulti& m) { return m.from == c; });
    if (multi != std::end(kLowerMulti)) {
      for (char32_t part : multi->to) {
        if (part != 0) append_utf8(out, part);
      }
      continue;
    }
    append_utf8(out, lower_single(c));
  }
  return out;
}

bool is_alnum(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return in_ranges(kAlnum, c);
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace unicode
