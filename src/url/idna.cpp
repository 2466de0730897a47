#include <idn2.h>

#include <algorithm>
#include <memory>

#include "text/text.hpp"
#include "url/host.hpp"
#include "url/url.hpp"

namespace url {

namespace {

bool is_ascii(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

// One label that is not plain ASCII, or an ASCII label that claims to be
// punycode and must decode to a valid name. libidn2 holds such a label to
// IDNA2008, which is stricter than the mapping browsers use: it refuses ASCII
// punctuation other than "-" inside it, a "-" at either end or in the third
// and fourth places, symbols such as emoji, and an ASCII form longer than 63
// bytes. Those hosts do not read here although a browser would take them.
std::optional<std::string> label_to_ascii(const std::string& label) {
  // Non-transitional mapping as browsers do: "ß" stays a letter of its own
  // and upper case is folded before encoding.
  char* out = nullptr;
  if (idn2_to_ascii_8z(label.c_str(), &out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK || out == nullptr)
    return std::nullopt;
  const std::unique_ptr<char, decltype(&idn2_free)> owned(out, &idn2_free);
  return text::ascii_lower(out);
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // Label by label, so that the DNS length limits and hyphen rules that
  // libidn2 applies to whole names never refuse a plain ASCII label, which the
  // URL standard takes as it is.
  // A NUL is refused before it can cut a label short in the C interface.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string dotted = is_ascii(domain) ? std::string(domain) : with_ascii_dots(domain);
  std::string result;
  for (std::size_t from = 0;;) {
    const std::size_t dot = dotted.find('.', from);
    const std::string label = dotted.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    const bool punycode = label.size() >= 4 && text::iequals_ascii(std::string_view(label).substr(0, 4), "xn--");
    if (is_ascii(label) && !punycode) {
      result += text::ascii_lower(label);
    } else {
      const auto ascii = label_to_ascii(label);
      if (!ascii) return std::nullopt;
      result += *ascii;
    }
    if (dot == std::string::npos) break;
    result += '.';
    from = dot + 1;
  }
  if (result.empty() || std::ranges::any_of(result, forbidden_domain_char)) return std::nullopt;
  return result;
}

}  // namespace url
