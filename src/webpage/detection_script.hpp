// The web-page detection script (src/webpage/script), embedded at build time.
#pragma once

#include <string_view>

namespace webpage {

// The script's text: plain ASCII JavaScript; the character after its end is NUL.
std::string_view detection_script();

}  // namespace webpage
