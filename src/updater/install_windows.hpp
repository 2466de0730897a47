// The Windows install's one step, with the installer program as a parameter
// so tests can watch what it is given.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "updater/error.hpp"

namespace updater {

// Writes the package to a new temporary ".msi" file (removing earlier ones)
// and starts `MSIEXEC /i "FILE" /MODE` through the shell with the temporary
// folder as working folder; then runs `ending` and ends the process with exit
// code 0. Returns only when the package cannot be written or the installer
// cannot start, and then without running `ending`.
[[nodiscard]] Result<void> run_package(std::span<const unsigned char> package, std::string_view install_mode,
                                       const std::filesystem::path& msiexec, const std::function<void()>& ending);

}  // namespace updater
