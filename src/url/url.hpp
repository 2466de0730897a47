// Absolute URLs read with libcurl's parser and written the way browsers and
// other standard URL serialisers write them: special schemes' hosts in their
// ASCII (punycode) form and lower-cased, default ports left out, and the
// characters that a serialised URL may not hold percent-encoded in the path,
// query and fragment. Two programs that meet one address then write one text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url {

struct Url {
  std::string scheme;  // lower-cased
  std::string host;    // ASCII for special schemes; may be empty for other schemes
  std::string port;    // empty for none or the scheme's default
  std::string path;    // "/" at least when the URL has a host
  std::optional<std::string> query;     // without "?"; present but empty for a bare "?"
  std::optional<std::string> fragment;  // without "#"; present but empty for a bare "#"

  // The serialised form, without credentials.
  std::string text() const;
};

// Schemes whose hosts are domain names: http, https, ws, wss, ftp and file.
bool special_scheme(std::string_view scheme);

// Whether the text begins with a scheme and ":", and so is read as absolute.
bool has_scheme(std::string_view text);

// None when the text is no absolute URL. User name and password are dropped.
std::optional<Url> parse(std::string_view text);

// A domain name in its ASCII form, lower-cased (international names as
// punycode "xn--" labels); none when it is no valid international name.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace url
