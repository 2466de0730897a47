#include "shell/win32/folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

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

std::optional<std::filesystem::path> program_file() {
  // Long paths do not fit MAX_PATH: grow until the name is not cut off.
  std::wstring buffer(MAX_PATH, L'\0');
  for (int round = 0; round < 8; ++round) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::nullopt;
}

}  // namespace shell::win32
