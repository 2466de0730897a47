#include "url/web_address.hpp"

#include <array>

#include "text/text.hpp"

namespace url {

bool is_web_address(std::string_view address, SchemeCase scheme_case) {
  static constexpr std::array<std::string_view, 2> kWebSchemes = {"https", "http"};
  for (const std::string_view scheme : kWebSchemes) {
    if (address.size() < scheme.size() || address.substr(scheme.size()).substr(0, 3) != "://") continue;
    const std::string_view written = address.substr(0, scheme.size());
    if (scheme_case == SchemeCase::lower ? written == scheme : text::iequals_ascii(written, scheme)) return true;
  }
  return false;
}

}  // namespace url
