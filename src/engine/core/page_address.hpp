// The address of the page a browser shows, as the tracker keeps it: absolute
// http or https with a host, without credentials, in its serialised form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// None when the text is no usable web address: blank, with white space inside,
// a scheme other than http and https, or no host. A text without a scheme is
// read as an https address.
std::optional<std::string> page_address(std::string_view address_bar);

}  // namespace engine
