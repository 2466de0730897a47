#include "shell/win32/folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "shell/win32/wide.hpp"

namespace shell::win32 {

std::optional<std::filesystem::path> roaming_app_data_dir(std::string_view identifier) {
  PWSTR folder = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  // The caller frees the text even when the call fails.
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && folder && *folder) out = std::filesystem::path(folder) / widen(identifier);
  CoTaskMemFree(folder);
  return out;
}

}  // namespace shell::win32
