#include "url/url.hpp"

#include <curl/curl.h>

#include <array>
#include <memory>

#include "text/text.hpp"

namespace url {

namespace {

struct UrlDeleter {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

std::optional<std::string> part(CURLU* h, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(h, which, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

struct DefaultPort {
  std::string_view scheme;
  std::string_view port;
};
constexpr std::array<DefaultPort, 5> kDefaultPorts{{
    {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}, {"ftp", "21"}}};

// The characters each part of a serialised URL writes percent-encoded, on top
// of controls and everything outside printable ASCII. "%" itself is never
// encoded: an escape already in the text stays as it is.
constexpr std::string_view kFragmentSet = " \"<>`";
constexpr std::string_view kQuerySet = " \"#<>";
constexpr std::string_view kSpecialQuerySet = " \"#<>'";
constexpr std::string_view kPathSet = " \"#<>?^`{}";
constexpr std::string_view kHostSet = "";  // hosts of other schemes: controls and non-ASCII only

std::string encoded(std::string_view s, std::string_view set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E || set.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

// The scheme of an absolute URL: a letter, then letters, digits, "+", "-" or
// ".", then ":".
std::optional<std::string_view> scheme_of(std::string_view s) {
  if (s.empty() || !((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z')) return std::nullopt;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ':') return s.substr(0, i);
    const bool ok = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return std::nullopt;
  }
  return std::nullopt;
}

// What a standard parser does to the text before reading it: surrounding
// controls and spaces go, tabs and line breaks go wherever they stand, and in
// a special URL a backslash before the query counts as a slash and any run of
// slashes after the scheme stands for the two that begin the host.
std::string prepared(std::string_view text, std::string_view scheme, bool special) {
  std::size_t from = 0;
  std::size_t to = text.size();
  while (from < to && static_cast<unsigned char>(text[from]) <= 0x20) ++from;
  while (to > from && static_cast<unsigned char>(text[to - 1]) <= 0x20) --to;
  std::string out;
  out.reserve(to - from);
  bool in_path = true;
  for (std::size_t i = from; i < to; ++i) {
    const char c = text[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '?' || c == '#') in_path = false;
    out += special && in_path && c == '\\' ? '/' : c;
  }
  if (special && scheme != "file") {
    std::size_t rest = scheme.size() + 1;
    while (rest < out.size() && out[rest] == '/') ++rest;
    out.replace(scheme.size() + 1, rest - scheme.size() - 1, "//");
  }
  return out;
}

}  // namespace

bool special_scheme(std::string_view scheme) {
  for (const auto& d : kDefaultPorts)
    if (d.scheme == scheme) return true;
  return scheme == "file";
}

std::string Url::text() const {
  std::string out = scheme + ":";
  if (!host.empty() || special_scheme(scheme)) out += "//" + host;
  if (!port.empty()) out += ":" + port;
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

bool has_scheme(std::string_view text) { return scheme_of(text).has_value(); }

std::optional<Url> parse(std::string_view text) {
  std::size_t lead = 0;
  while (lead < text.size() && static_cast<unsigned char>(text[lead]) <= 0x20) ++lead;
  const auto raw_scheme = scheme_of(text.substr(lead));
  if (!raw_scheme) return std::nullopt;
  Url u;
  u.scheme = text::ascii_lower(*raw_scheme);
  const bool special = special_scheme(u.scheme);
  const std::string input = prepared(text, *raw_scheme, special);

  const std::unique_ptr<CURLU, UrlDeleter> h(curl_url());
  if (!h || curl_url_set(h.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::nullopt;

  const std::string host = part(h.get(), CURLUPART_HOST).value_or("");
  if (special) {
    if (host.empty() && u.scheme != "file") return std::nullopt;
    const auto ascii = domain_to_ascii(host);
    if (!ascii) return std::nullopt;
    u.host = *ascii;
  } else {
    u.host = encoded(host, kHostSet);
  }
  if (auto port = part(h.get(), CURLUPART_PORT)) {
    bool is_default = false;
    for (const auto& d : kDefaultPorts) is_default = is_default || (d.scheme == u.scheme && d.port == *port);
    if (!is_default) u.port = std::move(*port);
  }
  u.path = encoded(part(h.get(), CURLUPART_PATH).value_or(""), kPathSet);
  if (u.path.empty() && (special || !u.host.empty())) u.path = "/";
  if (auto query = part(h.get(), CURLUPART_QUERY)) u.query = encoded(*query, special ? kSpecialQuerySet : kQuerySet);
  if (auto fragment = part(h.get(), CURLUPART_FRAGMENT)) {
    u.fragment = encoded(*fragment, kFragmentSet);
  } else if (input.find('#') != std::string::npos) {
    u.fragment = "";  // a bare "#", which the parser reports as no fragment
  }
  return u;
}

}  // namespace url
