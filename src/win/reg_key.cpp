/*
 * Opens a child registry key into an owning RegKey; on failure the system's code comes back
 * unchanged and nothing is held.
 */
#include "win/reg_key.hpp"

#include <string>

namespace win {

std::expected<RegKey, LONG> RegKey::open(HKEY parent, std::wstring_view child, REGSAM access) {
  const std::wstring name(child);  // NUL-terminated
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(parent, name.c_str(), 0, access, &key);
  if (rc != ERROR_SUCCESS) return std::unexpected(rc);
  return RegKey(key);
}

}  // namespace win
