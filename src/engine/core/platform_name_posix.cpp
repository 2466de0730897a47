/*
 * The platform name the page receives from the non-Windows build.
 */
#include "engine/core/platform_name.hpp"

namespace engine {

const char* const kPlatform = "linux";

}  // namespace engine
