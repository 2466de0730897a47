#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "updater/install.hpp"
#include "updater/install_windows.hpp"
#include "updater/program_file.hpp"
#include "win/error_text.hpp"
#include "win/file.hpp"
#include "win/handle.hpp"
#include "win/wide.hpp"

namespace updater {

namespace {

std::string last_error_text(DWORD code) {
  std::string out = win::error_text(code);
  if (out.empty()) out = "error " + std::to_string(code);
  return out;
}

constexpr const wchar_t* kInstallerPrefix = L"vemlo-desktop-update-";
constexpr const wchar_t* kInstallerExtension = L".msi";

Result<std::wstring> temporary_folder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) return fail("cannot find the temporary folder: " + last_error_text(GetLastError()));
  return std::wstring(folder, n);
}

// Installers of earlier updates: each ran while this program was gone, so
// only now is it certain they are no longer needed. One still running stays.
void remove_earlier_installers(const std::wstring& folder) {
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = folder + kInstallerPrefix + L"*" + kInstallerExtension;
  const win::FindHandle found(
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
  if (!found) return;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + entry.cFileName).c_str());
  } while (FindNextFileW(found.get(), &entry));
}

// A new file of our own in the temporary folder; never one that was there.
Result<std::wstring> write_installer(const std::wstring& folder, std::span<const unsigned char> package) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = folder + kInstallerPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() + attempt) + kInstallerExtension;
    if (!win::write_new_file(path, std::as_bytes(package), 0, FILE_ATTRIBUTE_NORMAL)) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return fail("cannot write the installer: " + last_error_text(GetLastError()));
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
  for (const auto& a : args) command += (command.empty() ? L"" : L" ") + quoted_arg(win::widen(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return {"cannot start the new program: " + last_error_text(GetLastError())};
  }
  {
    // Ours to close; the new program runs on without them.
    const win::Handle thread(process.hThread), child(process.hProcess);
  }
  ExitProcess(0);
}

// Started through the shell, so that an installer that asks for
// administrator rights gets the system's prompt (a plain process start
// refuses it); run from the temporary folder, so that it does not hold the
// program's folder as its working folder while it replaces it.
Result<void> run_package(std::span<const unsigned char> package, std::string_view install_mode,
                         const std::filesystem::path& msiexec, const std::function<void()>& ending) {
  const auto folder = temporary_folder();
  if (!folder) return std::unexpected(folder.error());
  remove_earlier_installers(*folder);
  auto path = write_installer(*folder, package);
  if (!path) return std::unexpected(path.error());
  // A file name cannot hold a quote, so quoting it whole is exact.
  const std::wstring parameters = L"/i \"" + *path + L"\" " + win::widen(installer_switch(install_mode));
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = L"open";
  run.lpFile = msiexec.c_str();
  run.lpParameters = parameters.c_str();
  run.lpDirectory = folder->c_str();
  run.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&run)) {
    const DWORD err = GetLastError();  // ERROR_CANCELLED when the user declined the prompt
    DeleteFileW(path->c_str());
    return fail("cannot start the installer: " + last_error_text(err));
  }
  const win::Handle installer(run.hProcess);
  // What the system would show of this process after it ended (its tray
  // icon) goes now; only now, since a failure above keeps it running.
  if (ending) ending();
  // The installer replaces this program's files; it must not find it running.
  // The engine has saved by now; ending here runs no other thread's exit work
  // (static destructors, library detach code) that could hang on a lock a
  // stopped thread holds.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);  // not reached
}

Result<void> install(std::span<const unsigned char> package, std::string_view install_mode,
                     const std::function<void()>& ending) {
  // Windows Installer from the system folder, never one found on a search path.
  wchar_t system[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return fail("cannot find the system folder: " + last_error_text(GetLastError()));
  return run_package(package, install_mode, std::filesystem::path(system) / L"msiexec.exe", ending);
}

}  // namespace updater
