#include "engine/core/page_address.hpp"

#include "text/text.hpp"
#include "text/unicode.hpp"
#include "url/url.hpp"

namespace engine {

std::optional<std::string> page_address(std::string_view address_bar) {
  const std::string_view trimmed = text::trim(address_bar);
  if (trimmed.empty()) return std::nullopt;
  for (std::size_t pos = 0; pos < trimmed.size();)
    if (unicode::is_white_space(unicode::next_char(trimmed, pos))) return std::nullopt;

  // Browsers show most addresses without their scheme.
  const auto page = url::has_scheme(trimmed) ? url::parse(trimmed) : url::parse("https://" + std::string(trimmed));
  // Whether the browser shows a web page: not url::is_web_address, which asks what text may be opened as written.
  if (!page || (page->scheme != "http" && page->scheme != "https") || page->host.empty()) return std::nullopt;
  return page->text();
}

}  // namespace engine
