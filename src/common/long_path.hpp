// Paths longer than the old 260-character limit reach the system only in
// their extended-length form ("\\?\C:\..." or "\\?\UNC\server\share\..."),
// whatever the machine's long-path policy says. That form is taken literally
// (no "." or "..", no forward slashes), so it is made from a normalised path.
#pragma once

#include <filesystem>
#include <string>

namespace common {

// The extended-length form of an absolute path; a relative path, or one
// already in a device or extended form, comes back unchanged.
std::wstring extended_length_path(const std::filesystem::path& path);

}  // namespace common
