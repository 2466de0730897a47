// Installing on Windows: the package is an installer, started through the
// shell from a temporary file in passive mode, in the temporary folder, and
// the program ends with exit code 0 without running any exit work.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

fs::path bin() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path();
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Folder {
  Folder() {
    path = fs::temp_directory_path() / ("vemlo-install-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                        std::to_string(GetTickCount64()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// Runs the stand-in program on the package, in `error_file`'s folder, and
// returns its exit code.
DWORD install_child(const fs::path& package, const fs::path& error_file) {
  const fs::path child = bin() / "updater_install_child.exe";
  std::wstring command = L"\"" + child.wstring() + L"\" \"" + package.wstring() + L"\" \"" + error_file.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring folder = error_file.parent_path().wstring();
  if (!CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
    ADD_FAILURE() << "cannot start the stand-in program";
    return 999;
  }
  WaitForSingleObject(pi.hProcess, 60'000);
  DWORD code = 999;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

std::wstring without_trailing_separator(std::wstring path) {
  while (path.ends_with(L'\\')) path.pop_back();
  return path;
}

// An installer of an earlier update, left in the temporary folder.
fs::path leftover_installer() {
  return fs::temp_directory_path() /
         (L"vemlo-desktop-update-1-" + std::to_wstring(GetCurrentProcessId()) + L"-leftover.exe");
}

TEST(WindowsInstall, StartsTheInstallerPassivelyFromATemporaryFileAndExitsWithZero) {
  Folder dir;
  const fs::path out = dir.path / "installer-ran.txt";
  const fs::path exit_mark = dir.path / "exit-work.txt";
  std::ofstream(leftover_installer()) << "an earlier installer";
  ASSERT_TRUE(SetEnvironmentVariableW(L"VEMLO_TEST_INSTALLER_OUT", out.c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"VEMLO_TEST_EXIT_MARK", exit_mark.c_str()));
  EXPECT_EQ(install_child(bin() / "vemlo_test_installer.exe", dir.path / "error.txt"), 0u);
  SetEnvironmentVariableW(L"VEMLO_TEST_EXIT_MARK", nullptr);
  EXPECT_FALSE(fs::exists(dir.path / "error.txt"));
  EXPECT_FALSE(fs::exists(exit_mark)) << "the process ran exit work after the install";
  EXPECT_FALSE(fs::exists(leftover_installer())) << "an earlier update's installer was left behind";

  for (int i = 0; i < 300 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(out)) << "the installer did not run";
  const std::string bytes = read_text(out);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  const auto newline = text.find(L'\n');
  ASSERT_NE(newline, std::wstring::npos);
  const fs::path installer = text.substr(0, newline);
  const auto command_end = text.find(L'\n', newline + 1);
  ASSERT_NE(command_end, std::wstring::npos);
  const std::wstring command = text.substr(newline + 1, command_end + 1 - (newline + 1));
  const std::wstring working_folder =
      without_trailing_separator(text.substr(command_end + 1, text.size() - command_end - 2));
  const std::wstring temp = without_trailing_separator(fs::temp_directory_path().wstring());
  // Not the program's folder (nor the one it was started in): the installer may replace it.
  EXPECT_EQ(_wcsicmp(working_folder.c_str(), temp.c_str()), 0) << fs::path(working_folder).string();
  EXPECT_EQ(_wcsicmp(installer.parent_path().c_str(), temp.c_str()), 0)
      << installer.string() << " not in " << fs::temp_directory_path().string();
  EXPECT_TRUE(installer.filename().wstring().starts_with(L"vemlo-desktop-update-")) << installer.string();
  EXPECT_EQ(installer.extension(), L".exe");
  EXPECT_EQ(command, L"\"" + installer.wstring() + L"\" /passive\n");
  std::error_code ec;
  fs::remove(installer, ec);
}

TEST(WindowsInstall, APackageThatIsNoProgramIsRefusedAndTheProgramGoesOn) {
  Folder dir;
  const fs::path package = dir.path / "package";
  std::ofstream(package, std::ios::binary) << "this is no installer";
  EXPECT_EQ(install_child(package, dir.path / "error.txt"), 3u);
  const std::string error = read_text(dir.path / "error.txt");
  EXPECT_TRUE(error.starts_with("cannot start the installer: ")) << error;
  // The package that could not start is gone from the temporary folder.
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    EXPECT_FALSE(entry.path().filename().wstring().starts_with(L"vemlo-desktop-update-")) << entry.path().string();
  }
}

}  // namespace
