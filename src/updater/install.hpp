// Putting a verified package in place, per platform.
//
// Linux: the package is the new program file. It is written beside the
// running program, made executable and renamed over it in one step, so the
// program file is always either the old one or the new one, whole; the shell
// then starts it again with the same arguments (program_file.hpp).
// Windows: the package is a Windows Installer package. It is written to a
// temporary file, handed to msiexec ("/i PACKAGE /passive" for the configured
// mode) and the process ends with exit code 0; the package starts the
// installed program again once it has replaced an older version
// (packaging/windows).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "updater/error.hpp"

namespace updater {

// Returns only on failure on Windows; on Linux success means the program
// file is the new one and the caller restarts it. On Windows `ending` runs
// once the installer has started, right before the process ends under it,
// and never when the install fails; on Linux the process goes on to the
// restart, whose new program image takes over, and it never runs.
[[nodiscard]] Result<void> install(std::span<const unsigned char> package, std::string_view install_mode,
                                   const std::function<void()>& ending);

// The installer's command-line switch for an install mode ("passive" -> "/passive").
[[nodiscard]] inline std::string installer_switch(std::string_view install_mode) {
  return "/" + std::string(install_mode);
}

}  // namespace updater
