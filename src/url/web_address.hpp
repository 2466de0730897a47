// The one rule for an address the program hands to the system to open (the
// default browser, the shell's handlers): http and https only. Anything else
// could start a program of the address's choosing (a file, a scheme another
// program registered) or run script in the browser (javascript:). The engine's
// opener and both shells' openers ask this rule.
#pragma once

#include <string_view>

namespace url {

// How the scheme is compared with http and https. Addresses the account
// server hands out must write it in lower case; the user's own setting (the
// web application's address) and what a web view reports are read as the URL
// standard reads a scheme, in any case.
enum class SchemeCase { lower, any };

// Whether the address begins with "http://" or "https://", the scheme compared
// as asked. Nothing is trimmed first: " https://..." is no web address.
[[nodiscard]] bool is_web_address(std::string_view address, SchemeCase scheme_case);

}  // namespace url
