#include "engine/page_address.hpp"

#include <curl/curl.h>

#include <memory>

#include "text/text.hpp"
#include "text/unicode.hpp"

namespace engine {

namespace {

struct UrlDeleter {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> part(CURLU* h, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(h, which, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

// An absolute address begins with a scheme: a letter, then letters, digits,
// "+", "-" or ".", then ":".
bool has_scheme(std::string_view s) {
  if (s.empty() || !((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z')) return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ':') return true;
    const bool ok = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return false;
}

}  // namespace

std::optional<std::string> page_address(std::string_view address_bar) {
  const std::string_view trimmed = text::trim(address_bar);
  if (trimmed.empty()) return std::nullopt;
  for (std::size_t pos = 0; pos < trimmed.size();)
    if (unicode::is_white_space(unicode::next_char(trimmed, pos))) return std::nullopt;

  const std::string absolute = has_scheme(trimmed) ? std::string(trimmed) : "https://" + std::string(trimmed);
  Url h(curl_url());
  if (!h || curl_url_set(h.get(), CURLUPART_URL, absolute.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  const auto scheme = part(h.get(), CURLUPART_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  const auto host = part(h.get(), CURLUPART_HOST);
  if (!host || host->empty()) return std::nullopt;

  // Written the way browsers serialise it: host lower-cased, the scheme's
  // default port left out, an empty path as "/", credentials dropped.
  std::string out = *scheme + "://" + text::ascii_lower(*host);
  if (auto port = part(h.get(), CURLUPART_PORT); port && *port != (*scheme == "https" ? "443" : "80"))
    out += ":" + *port;
  const auto path = part(h.get(), CURLUPART_PATH);
  out += path && !path->empty() ? *path : "/";
  if (auto query = part(h.get(), CURLUPART_QUERY)) out += "?" + *query;
  if (auto fragment = part(h.get(), CURLUPART_FRAGMENT)) out += "#" + *fragment;
  return out;
}

}  // namespace engine
