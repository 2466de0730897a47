#include <idn2.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "text/text.hpp"
#include "text/unicode.hpp"
#include "url/host.hpp"
#include "url/url.hpp"

namespace url {

namespace {

bool is_ascii(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_alpha_ascii(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_alnum_ascii(char c) { return (c >= '0' && c <= '9') || is_alpha_ascii(c); }

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && text::iequals_ascii(label.substr(0, 4), "xn--");
}

// The full stops that domain mapping turns into "." (ideographic,
// full-width, half-width), so labels can be split before mapping.
std::string with_ascii_dots(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  for (std::size_t i = 0; i < domain.size();) {
    const std::string_view rest = domain.substr(i);
    if (rest.starts_with("\u3002") || rest.starts_with("\uFF0E") || rest.starts_with("\uFF61")) {
      out += '.';
      i += 3;  // each is three bytes in UTF-8
    } else {
      out += domain[i++];
    }
  }
  return out;
}

// Right-to-left scripts (Hebrew, Arabic and their neighbours), where the
// bidirectional rules tell a "-" from a digit.
bool has_right_to_left(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = unicode::next_char(s, pos);
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC) ||
        (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
      return true;
  }
  return false;
}

// Non-transitional mapping as browsers do: "ß" stays a letter of its own and
// upper case is folded before encoding.
std::optional<std::string> idn2_label(const std::string& label) {
  char* out = nullptr;
  if (idn2_to_ascii_8z(label.c_str(), &out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK || out == nullptr)
    return std::nullopt;
  const std::unique_ptr<char, decltype(&idn2_free)> owned(out, &idn2_free);
  return text::ascii_lower(out);
}

std::optional<std::string> idn2_unicode(const std::string& ascii_label) {
  char* out = nullptr;
  if (idn2_to_unicode_8z8z(ascii_label.c_str(), &out, 0) != IDN2_OK || out == nullptr) return std::nullopt;
  const std::unique_ptr<char, decltype(&idn2_free)> owned(out, &idn2_free);
  return std::string(out);
}

// Where punycode keeps a label's ASCII characters: after "xn--" and before
// the last "-"; the whole label when it has no "xn--".
std::pair<std::size_t, std::size_t> ascii_part(std::string_view label) {
  if (!starts_with_ace_prefix(label)) return {0, label.size()};
  const std::size_t delimiter = label.rfind('-');
  return {4, delimiter < 4 ? 4 : delimiter};
}

// libidn2 holds a label to IDNA2008, which refuses what browsers' mapping
// takes: ASCII punctuation inside a label that is not plain ASCII, and a "-"
// at either end or in the third and fourth places. Such a label goes through
// libidn2 with a digit standing in for each of those characters; punycode
// places characters by count alone, so putting the originals back in its
// ASCII part gives the label's own encoding. Symbols such as emoji and
// encodings past 63 bytes stay refused, as do labels in right-to-left
// scripts, where a digit and a "-" obey different rules.
std::optional<std::string> with_stand_ins(const std::string& label, std::string free_digits) {
  const auto [from, to] = ascii_part(label);
  std::vector<std::pair<char, char>> stand_ins;  // original, digit
  std::string changed = label;
  for (std::size_t i = from; i < to; ++i) {
    const char c = label[i];
    if (static_cast<unsigned char>(c) >= 0x80 || is_alnum_ascii(c)) continue;
    if (forbidden_domain_char(c)) return std::nullopt;
    auto it = std::ranges::find(stand_ins, c, &std::pair<char, char>::first);
    if (it == stand_ins.end()) {
      if (free_digits.size() == stand_ins.size()) return std::nullopt;
      stand_ins.emplace_back(c, free_digits[stand_ins.size()]);
      it = stand_ins.end() - 1;
    }
    changed[i] = it->second;
  }
  if (stand_ins.empty()) return std::nullopt;
  const auto out = idn2_label(changed);
  if (!out) return std::nullopt;
  const bool encoded = starts_with_ace_prefix(*out);
  // The label as mapped, to check what only the whole label shows.
  std::string mapped = *out;
  if (encoded) {
    const auto unicode = idn2_unicode(*out);
    if (!unicode || has_right_to_left(*unicode)) return std::nullopt;
    mapped = *unicode;
  }
  const auto [out_from, out_to] = ascii_part(*out);
  const auto span = [](const std::string& s, std::size_t a, std::size_t b) {
    return std::string_view(s).substr(a, b - a);
  };
  std::string restored = *out;
  for (const auto& [original, digit] : stand_ins) {
    if (std::ranges::count(span(label, from, to), original) !=
        std::ranges::count(span(*out, out_from, out_to), digit)) {
      // Mapping made this digit from another character too ("０"): the
      // originals would go back in the wrong places. Try without it.
      std::erase(free_digits, digit);
      return with_stand_ins(label, std::move(free_digits));
    }
    std::replace(restored.begin() + static_cast<std::ptrdiff_t>(out_from),
                 restored.begin() + static_cast<std::ptrdiff_t>(out_to), digit, original);
    std::ranges::replace(mapped, digit, original);
  }
  // A mapped label that begins with "xn--" would pass for punycode.
  if (starts_with_ace_prefix(mapped)) return std::nullopt;
  return restored;
}

std::optional<std::string> with_stand_ins(const std::string& label) {
  if (starts_with_ace_prefix(label) && !is_ascii(label)) return std::nullopt;
  // "=" and a combining long solidus after it compose to "≠"; a digit does not.
  for (std::size_t eq = label.find('='); eq != std::string::npos; eq = label.find('=', eq + 1))
    if (eq + 1 < label.size() && static_cast<unsigned char>(label[eq + 1]) >= 0x80 &&
        label.find("\u0338") != std::string::npos)
      return std::nullopt;
  std::string free_digits = "0123456789";
  std::erase_if(free_digits, [&](char d) { return label.find(d) != std::string::npos; });
  return with_stand_ins(label, std::move(free_digits));
}

// One label that is not plain ASCII, or an ASCII label that claims to be
// punycode and must decode to a valid name.
std::optional<std::string> label_to_ascii(const std::string& label) {
  if (auto out = idn2_label(label)) return out;
  return with_stand_ins(label);
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // Label by label, so that the DNS length limits and hyphen rules that
  // libidn2 applies to whole names never refuse a plain ASCII label, which the
  // URL standard takes as it is.
  // A NUL is refused before it can cut a label short in the C interface.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string dotted = is_ascii(domain) ? std::string(domain) : with_ascii_dots(domain);
  // In a name with a right-to-left label every label obeys the bidirectional
  // rules; libidn2 checks only the right-to-left ones, and for a plain ASCII
  // label they come down to a letter first and a letter or digit last.
  const bool bidi = !is_ascii(domain) && has_right_to_left(dotted);
  std::string result;
  for (std::size_t from = 0;;) {
    const std::size_t dot = dotted.find('.', from);
    const std::string label = dotted.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    const auto ascii =
        is_ascii(label) && !starts_with_ace_prefix(label) ? text::ascii_lower(label) : label_to_ascii(label);
    if (!ascii) return std::nullopt;
    if (bidi && !ascii->empty() && !starts_with_ace_prefix(*ascii) &&
        (!is_alpha_ascii(ascii->front()) || !is_alnum_ascii(ascii->back())))
      return std::nullopt;
    result += *ascii;
    if (dot == std::string::npos) break;
    result += '.';
    from = dot + 1;
  }
  if (result.empty() || std::ranges::any_of(result, forbidden_domain_char)) return std::nullopt;
  return result;
}

}  // namespace url
