/*
 * Finds the user's roaming or local application data folder through the shell's known-folder call
 * and appends the application identifier to it.
 */
#include "shell/win32/folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "win/memory.hpp"
#include "win/wide.hpp"

namespace shell::win32 {

namespace {

std::optional<std::filesystem::path> known_folder_dir(REFKNOWNFOLDERID known, std::string_view identifier) {
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(known, KF_FLAG_DEFAULT, nullptr, &raw);
  // The caller frees the text even when the call fails.
  const win::TaskMemory<wchar_t> folder(raw);
  // An empty folder text counts as a failure, so the result is never a bare identifier relative to
  // the current directory.
  if (FAILED(hr) || !folder || !*folder) return std::nullopt;
  return std::filesystem::path(folder.get()) / win::widen(identifier);
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data_dir(std::string_view identifier) {
  return known_folder_dir(FOLDERID_RoamingAppData, identifier);
}

std::optional<std::filesystem::path> local_app_data_dir(std::string_view identifier) {
  return known_folder_dir(FOLDERID_LocalAppData, identifier);
}

}  // namespace shell::win32
