#include <idn2.h>

#include <algorithm>
#include <memory>

#include "text/text.hpp"
#include "url/url.hpp"

namespace url {

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  if (std::ranges::all_of(domain, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return text::ascii_lower(domain);
  // Non-transitional mapping as browsers do: "ß" stays a letter of its own
  // and upper case is folded before encoding.
  char* out = nullptr;
  const std::string input(domain);
  if (idn2_to_ascii_8z(input.c_str(), &out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK || out == nullptr)
    return std::nullopt;
  const std::unique_ptr<char, decltype(&idn2_free)> owned(out, &idn2_free);
  return text::ascii_lower(out);
}

}  // namespace url
