// The few things the scanner needs from the operating system, one
// implementation per system (platform_posix.cpp, platform_windows.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agents/agents.hpp"

namespace agents::platform {

// The variable that names the user's home folder on this system.
extern const char* const kHomeVariable;

// An environment variable as a path; none when unset or empty.
std::optional<fs::path> env_path(const char* name);

// A path as UTF-8 text, anything that is not valid text replaced by U+FFFD.
std::string path_text(const fs::path& path);

// UTF-8 text as a path; none when the system cannot represent it (a NUL
// would cut the name short in every system call).
std::optional<fs::path> path_from_text(std::string_view text);

// Absolute as the system means it: on Windows a drive and its root, or a UNC
// path, which the standard library there does not count as absolute.
bool is_absolute(const fs::path& path);

// "." and ".." resolved by name alone. A UNC or device path on Windows is
// left as it stands: the standard library there would cut its leading
// separators and so name another place.
fs::path lexically_normal(const fs::path& path);

// Two names of one folder, component by component, compared the way the
// system compares file names (without regard to case on Windows).
bool same_folder(const fs::path& a, const fs::path& b);

// A folder that is neither a symbolic link nor a junction.
bool is_real_directory(const fs::path& path);

// Modification time and size of a regular file, links followed.
std::optional<FileStamp> stat_file(const fs::path& path);

}  // namespace agents::platform
