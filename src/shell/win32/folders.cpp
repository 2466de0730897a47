#include "shell/win32/folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "shell/win32/wide.hpp"

namespace shell::win32 {

namespace {

std::optional<std::filesystem::path> known_folder_dir(REFKNOWNFOLDERID known, std::string_view identifier) {
  PWSTR folder = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(known, KF_FLAG_DEFAULT, nullptr, &folder);
  // The caller frees the text even when the call fails.
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && folder && *folder) out = std::filesystem::path(folder) / widen(identifier);
  CoTaskMemFree(folder);
  return out;
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data_dir(std::string_view identifier) {
  return known_folder_dir(FOLDERID_RoamingAppData, identifier);
}

std::optional<std::filesystem::path> local_app_data_dir(std::string_view identifier) {
  return known_folder_dir(FOLDERID_LocalAppData, identifier);
}

}  // namespace shell::win32
