// The host of a URL as the standard reads it: a bracketed IPv6 address, an
// IPv4 address in any of its number forms, a domain name (percent-decoded
// once, then mapped to ASCII and checked as one step) or, for schemes that are
// not special, an opaque host that keeps its escapes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url {

// The host's serialised form; none when the text is no host. `special` is
// whether the URL's scheme is special (its hosts are domains or addresses).
[[nodiscard]] std::optional<std::string> parse_host(std::string_view input, bool special);

// Controls, space, "%", DEL and the characters no host may hold.
[[nodiscard]] bool forbidden_domain_char(char c);

}  // namespace url
