#include "shell/navigation.hpp"

#include "shell/config.hpp"
#include "url/url.hpp"
#include "url/web_address.hpp"

namespace shell {

bool is_page_address(std::string_view address) {
  const auto u = url::parse(address);
  // The page's scheme is no special one, so its host is compared as written:
  // the shell serves "localhost" only.
  return u && u->scheme == kPageScheme && u->has_host && u->host == kPageHost && u->port.empty();
}

std::string page_address_pattern() { return std::string(kPageScheme) + "://" + std::string(kPageHost) + "/*"; }

Navigation decide_navigation(std::string_view address, bool new_window) {
  if (new_window) {
    // Where the page's origin is itself a web address, a window of its own
    // would show the browser an address only the shell can answer.
    if (is_page_address(address)) return Navigation::refuse;
    // The view reports addresses as the URL standard writes them; one it
    // cannot read goes nowhere.
    const bool web = url::is_web_address(address, url::SchemeCase::any) && url::parse(address);
    return web ? Navigation::open_in_browser : Navigation::refuse;
  }
  return is_page_address(address) ? Navigation::allow : Navigation::refuse;
}

void PageAddress::left_at(std::optional<std::string_view> address) {
  if (!address) return;
  next_ = is_page_address(*address) ? std::string(*address) : start_;
}

}  // namespace shell
