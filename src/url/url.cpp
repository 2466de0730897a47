/*
 * Holds the special-scheme table, the input cleaning and scheme detection that parsing begins
 * with, and the writing of a Url back to text. has_scheme takes the same two steps that parse
 * starts with, so both agree on which texts are absolute.
 */
#include "url/url.hpp"

#include <array>

#include "text/unicode.hpp"
#include "url/scheme.hpp"

namespace url {

namespace {

struct SpecialScheme {
  std::string_view scheme;
  std::optional<unsigned> port;
};
// file is special but has no default port, so default_port gives none for it and for any unlisted
// scheme alike.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{
    {{"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

bool is_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

bool special_scheme(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.scheme == scheme) return true;
  return false;
}

std::optional<unsigned> default_port(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.scheme == scheme) return s.port;
  return std::nullopt;
}

std::string cleaned_input(std::string_view text) {
  const std::string valid = unicode::valid_utf8(text);
  std::size_t from = 0;
  std::size_t to = valid.size();
  while (from < to && static_cast<unsigned char>(valid[from]) <= 0x20) ++from;
  while (to > from && static_cast<unsigned char>(valid[to - 1]) <= 0x20) --to;
  std::string out;
  out.reserve(to - from);
  for (std::size_t i = from; i < to; ++i)
    if (valid[i] != '\t' && valid[i] != '\n' && valid[i] != '\r') out += valid[i];
  return out;
}

// A drive path such as "c:/x" reads as scheme "c"; no ":" at all, or a bad character before it,
// gives none.
std::optional<std::string_view> leading_scheme(std::string_view input) {
  if (input.empty() || !is_alpha(input[0])) return std::nullopt;
  for (std::size_t i = 1; i < input.size(); ++i) {
    const char c = input[i];
    if (c == ':') return input.substr(0, i);
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

bool has_scheme(std::string_view text) { return leading_scheme(cleaned_input(text)).has_value(); }

std::string Url::text() const {
  std::string out = scheme + ":";
  if (has_host) {
    out += "//" + host;
    if (!port.empty()) out += ":" + port;
  } else if (path.starts_with("//")) {
    out += "/.";  // so that the path's empty first segment is not read as a host
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

}  // namespace url
