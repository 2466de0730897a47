// A stand-in installer: writes its own path, command line and working folder,
// one a line, to the file that VEMLO_TEST_INSTALLER_OUT names, and ends.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t out[MAX_PATH];
  if (GetEnvironmentVariableW(L"VEMLO_TEST_INSTALLER_OUT", out, MAX_PATH) == 0) return 2;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  const std::wstring text = std::wstring(self) + L"\n" + GetCommandLineW() + L"\n" + folder + L"\n";
  // Written under another name and renamed, so the test never reads half of it.
  const std::wstring temp = std::wstring(out) + L".part";
  HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(f);
  return MoveFileExW(temp.c_str(), out, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
