/*
 * The platform name the page receives from the Windows build.
 */
#include "engine/core/platform_name.hpp"

namespace engine {

const char* const kPlatform = "win32";

}  // namespace engine
