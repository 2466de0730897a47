// A file the program writes whole, made anew at its name.
#pragma once

#include "win/windows.hpp"

#include <cstddef>
#include <span>
#include <string>

namespace win {

// Writes the bytes to a file made anew at `name` (CREATE_NEW: whatever stands
// at the name, a file or a link, fails the call), opened with the given
// sharing and flags. WriteFile takes a DWORD count, so larger contents go in
// pieces. A file that could not be written and closed whole is deleted: on a
// full disk a partial file would only hold the space the next write needs.
// False on any failure, GetLastError() then telling the failed step's error
// (ERROR_FILE_EXISTS when the name was taken).
[[nodiscard]] bool write_new_file(const std::wstring& name, std::span<const std::byte> bytes, DWORD share, DWORD flags);

}  // namespace win
