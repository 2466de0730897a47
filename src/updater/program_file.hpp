// The running program's own file: where it is and starting it again, for the
// shell's restart on every platform; replacing it is the Linux install's step.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "updater/error.hpp"

namespace updater {

// The running program's file, as it was started (also once it was replaced).
[[nodiscard]] Result<std::filesystem::path> program_path();

// Replaces the file with the bytes in one rename; the file keeps its mode
// (executable at least). A crash at any point leaves the old file or the new
// one whole, at worst with a stray temporary file beside it.
[[nodiscard]] Result<void> replace_program(const std::filesystem::path& program,
                                           std::span<const unsigned char> package);

// Runs the program file again in this process with the given arguments
// (argv[0] first). Returns only when that fails.
[[nodiscard]] Error restart_program(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace updater
