#include <windows.h>

#include <algorithm>
#include <string>

#include "updater/install.hpp"
#include "updater/install_posix.hpp"
#include "updater/install_windows.hpp"

namespace updater {

namespace {

std::string last_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string out;
  if (n > 0 && buffer) {
    const int len = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(len));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), out.data(), len, nullptr, nullptr);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  }
  if (buffer) LocalFree(buffer);
  if (out.empty()) out = "error " + std::to_string(code);
  return out;
}

std::wstring widen(std::string_view text) {
  const int len = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(len), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), len);
  return out;
}

// A new file of our own in the temporary folder; never one that was there.
Result<std::wstring> write_installer(std::span<const unsigned char> package) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) return fail("cannot find the temporary folder: " + last_error_text(GetLastError()));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = std::wstring(folder) + L"vemlo-desktop-update-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() + attempt) + L".msi";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return fail("cannot write the installer: " + last_error_text(GetLastError()));
    }
    bool ok = true;
    std::size_t at = 0;
    while (ok && at < package.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(package.size() - at, 1u << 30));
      DWORD written = 0;
      ok = WriteFile(file, package.data() + at, chunk, &written, nullptr) && written > 0;
      at += written;
    }
    const DWORD err = GetLastError();
    ok = CloseHandle(file) && ok;
    if (!ok) {
      DeleteFileW(path.c_str());
      return fail("cannot write the installer: " + last_error_text(err));
    }
    return path;
  }
  return fail("cannot write the installer: no free file name in the temporary folder");
}

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring quoted_arg(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

}  // namespace

// The shell's restart after an install is reached on Linux only (the Windows
// install ends the process); these keep the one shell building for both.
Result<std::filesystem::path> program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return fail("cannot find the running program: " + last_error_text(GetLastError()));
    if (n < path.size()) {
      path.resize(n);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);
  }
}

Error restart_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::wstring command;
  for (const auto& a : args) command += (command.empty() ? L"" : L" ") + quoted_arg(widen(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return {"cannot start the new program: " + last_error_text(GetLastError())};
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ExitProcess(0);
}

Result<void> run_package(std::span<const unsigned char> package, std::string_view install_mode,
                         const std::filesystem::path& msiexec) {
  auto path = write_installer(package);
  if (!path) return std::unexpected(path.error());
  std::wstring command = quoted_arg(msiexec.wstring()) + L" /i " + quoted_arg(*path) + L" " + widen(installer_switch(install_mode));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(msiexec.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    const DWORD err = GetLastError();
    DeleteFileW(path->c_str());
    return fail("cannot start the installer: " + last_error_text(err));
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The installer replaces this program's files; it must not find it running.
  ExitProcess(0);
}

Result<void> install(std::span<const unsigned char> package, std::string_view install_mode) {
  // Windows Installer from the system folder, never one found on a search path.
  wchar_t system[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return fail("cannot find the system folder: " + last_error_text(GetLastError()));
  return run_package(package, install_mode, std::filesystem::path(system) / L"msiexec.exe");
}

}  // namespace updater
