// The Windows module's text conversions under the shell's own names, for the
// shell files that still call them so. New code includes win/wide.hpp.
#pragma once

#include "win/wide.hpp"

namespace shell::win32 {

using ::win::narrow;
using ::win::widen;

}  // namespace shell::win32
