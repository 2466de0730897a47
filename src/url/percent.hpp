// Percent-encoding as URLs use it: each part of a URL has its own set of
// characters that are written as "%XX"; "%" itself is never in a set, so an
// escape already in the text stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace url {

enum class EncodeSet {
  c0_control,     // controls and everything outside printable ASCII
  fragment,       // ... and space " < > `
  query,          // c0_control and space " # < >
  special_query,  // query and '
  path,           // query and ? ^ ` { }
};

[[nodiscard]] bool in_encode_set(unsigned char b, EncodeSet set);

// Appends the bytes of s to out, those in the set percent-encoded.
void append_encoded(std::string& out, std::string_view s, EncodeSet set);

// "%XX" with two hex digits becomes that byte; any other "%" stays.
[[nodiscard]] std::string percent_decoded(std::string_view s);

}  // namespace url
