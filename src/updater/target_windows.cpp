/*
 * Names the build target of Windows builds as "windows".
 */
#include "updater/config.hpp"

namespace updater {

std::string_view build_target() { return "windows"; }

}  // namespace updater
