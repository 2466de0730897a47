// Absolute URLs read and written as the WHATWG URL standard does, so that two
// programs that meet one address write one text: special schemes' hosts
// percent-decoded once and mapped to ASCII (punycode) or read as IPv4/IPv6
// addresses, other schemes' hosts kept opaque with their escapes, default
// ports left out, dot segments resolved, and the characters that a serialised
// URL may not hold percent-encoded in the path, query and fragment. The
// serialised text always reads back as itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url {

struct Url {
  std::string scheme;     // lower-cased
  std::string host;       // serialised; empty when there is none or it is empty
  bool has_host = false;  // "//" and a host, possibly empty ("file:///x", "a:///x"), follow the scheme
  std::string port;       // empty for none or the scheme's default
  std::string path;       // "/" at least for special schemes; opaque ("mailto:x") when not beginning with "/"
  std::optional<std::string> query;     // without "?"; present but empty for a bare "?"
  std::optional<std::string> fragment;  // without "#"; present but empty for a bare "#"

  // The serialised form, without credentials.
  [[nodiscard]] std::string text() const;
};

// Schemes whose hosts are domain names: http, https, ws, wss, ftp and file.
[[nodiscard]] bool special_scheme(std::string_view scheme);

// Whether the text, as the parser reads it, begins with a scheme and ":", and
// so is read as absolute.
[[nodiscard]] bool has_scheme(std::string_view text);

// None when the text is no absolute URL. A text holding a NUL is none: no
// address carries one. User name and password are dropped.
[[nodiscard]] std::optional<Url> parse(std::string_view text);

// A domain name in its ASCII form, lower-cased (international names as
// punycode "xn--" labels); none when it is no valid international name, is
// empty or holds a character no domain may hold.
[[nodiscard]] std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace url
