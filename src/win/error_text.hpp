// The system's words for an error code.
#pragma once

#include "win/windows.hpp"

#include <string>

namespace win {

// On one line, without the line break the system ends it with; empty when
// the system has no text for the code.
[[nodiscard]] std::string error_text(DWORD code);

}  // namespace win
