// The platform name the page is told. Defined in a per-platform file picked
// in CMake (platform_name_windows.cpp, platform_name_posix.cpp).
#pragma once

namespace engine {

// "win32" on Windows; the page only tells macOS apart, so the Linux build says "linux".
extern const char* const kPlatform;

}  // namespace engine
