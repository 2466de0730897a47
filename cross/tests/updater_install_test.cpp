// Installing on Windows: the package goes to a temporary ".msi" file that
// Windows Installer gets in passive mode, started through the shell with the
// temporary folder as working folder, and the program ends with exit code 0
// without running any exit work, but with its own last step (the tray icon
// taken away) once the installer has started. A stand-in takes msiexec's place so the test
// sees what it gets; the real one runs in the package's own test (msi_test.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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
    path = fs::temp_directory_path() /
           ("vemlo-install-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// Runs the stand-in program on the package with the given installer, in
// `error_file`'s folder, and returns its exit code.
DWORD install_child(const fs::path& package, const fs::path& error_file, const fs::path& installer) {
  const fs::path child = bin() / "updater_install_child.exe";
  std::wstring command = L"\"" + child.wstring() + L"\" \"" + package.wstring() + L"\" \"" + error_file.wstring() +
                         L"\" \"" + installer.wstring() + L"\"";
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

// A package of an earlier update, left in the temporary folder.
fs::path leftover_package() {
  return fs::temp_directory_path() /
         (L"vemlo-desktop-update-1-" + std::to_wstring(GetCurrentProcessId()) + L"-leftover.msi");
}

TEST(WindowsInstall, HandsTheTemporaryPackageToTheInstallerPassivelyAndExitsWithZero) {
  Folder dir;
  const fs::path package = dir.path / "package";
  const std::string bytes_in = std::string("package bytes\0with a NUL", 24);
  std::ofstream(package, std::ios::binary) << bytes_in;
  const fs::path out = dir.path / "installer-ran.txt";
  const fs::path exit_mark = dir.path / "exit-work.txt";
  const fs::path ending_mark = dir.path / "ending.txt";
  std::ofstream(leftover_package()) << "an earlier package";
  ASSERT_TRUE(SetEnvironmentVariableW(L"VEMLO_TEST_INSTALLER_OUT", out.c_str()));
  const fs::path installer = bin() / "vemlo_test_installer.exe";
  ASSERT_TRUE(SetEnvironmentVariableW(L"VEMLO_TEST_EXIT_MARK", exit_mark.c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"VEMLO_TEST_ENDING_MARK", ending_mark.c_str()));
  EXPECT_EQ(install_child(package, dir.path / "error.txt", installer), 0u);
  SetEnvironmentVariableW(L"VEMLO_TEST_EXIT_MARK", nullptr);
  SetEnvironmentVariableW(L"VEMLO_TEST_ENDING_MARK", nullptr);
  EXPECT_FALSE(fs::exists(dir.path / "error.txt"));
  EXPECT_FALSE(fs::exists(exit_mark)) << "the process ran exit work after the install";
  EXPECT_EQ(read_text(ending_mark), "ending ran") << "the process ended without its last step";
  EXPECT_FALSE(fs::exists(leftover_package())) << "an earlier update's package was left behind";

  for (int i = 0; i < 300 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(out)) << "the installer did not run";
  const std::string bytes = read_text(out);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  // The stand-in wrote three lines: its path, its command line, its working folder.
  const auto newline = text.find(L'\n');
  ASSERT_NE(newline, std::wstring::npos);
  const auto command_end = text.find(L'\n', newline + 1);
  ASSERT_NE(command_end, std::wstring::npos);
  ASSERT_TRUE(text.ends_with(L'\n'));
  const std::wstring command = text.substr(newline + 1, command_end - (newline + 1));
  const std::wstring working_folder =
      without_trailing_separator(text.substr(command_end + 1, text.size() - command_end - 2));
  const std::wstring temp = without_trailing_separator(fs::temp_directory_path().wstring());
  // Not the program's folder (nor the one it was started in): the installer may replace it.
  EXPECT_EQ(_wcsicmp(working_folder.c_str(), temp.c_str()), 0) << fs::path(working_folder).string();
  // The arguments as the installer reads them back.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(command.c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  const std::vector<std::wstring> args(argv, argv + argc);
  LocalFree(argv);
  ASSERT_EQ(args.size(), 4u) << fs::path(command).string();
  EXPECT_EQ(_wcsicmp(args[0].c_str(), installer.c_str()), 0) << fs::path(args[0]).string();
  EXPECT_EQ(args[1], L"/i");
  EXPECT_EQ(args[3], L"/passive");
  const fs::path written = args[2];
  EXPECT_EQ(_wcsicmp(written.parent_path().c_str(), temp.c_str()), 0)
      << written.string() << " not in " << fs::temp_directory_path().string();
  EXPECT_TRUE(written.filename().wstring().starts_with(L"vemlo-desktop-update-")) << written.string();
  EXPECT_EQ(written.extension(), L".msi");
  EXPECT_EQ(read_text(written), bytes_in);
  std::error_code ec;
  fs::remove(written, ec);
}

TEST(WindowsInstall, AnInstallerThatCannotStartIsReportedAndTheProgramGoesOn) {
  Folder dir;
  const fs::path package = dir.path / "package";
  std::ofstream(package, std::ios::binary) << "a package";
  // The program goes on, so its tray icon must stay.
  const fs::path ending_mark = dir.path / "ending.txt";
  ASSERT_TRUE(SetEnvironmentVariableW(L"VEMLO_TEST_ENDING_MARK", ending_mark.c_str()));
  EXPECT_EQ(install_child(package, dir.path / "error.txt", dir.path / "no-such-msiexec.exe"), 3u);
  SetEnvironmentVariableW(L"VEMLO_TEST_ENDING_MARK", nullptr);
  EXPECT_FALSE(fs::exists(ending_mark)) << "the last step ran though the program goes on";
  const std::string error = read_text(dir.path / "error.txt");
  EXPECT_TRUE(error.starts_with("cannot start the installer: ")) << error;
  // The package that could not start is gone from the temporary folder.
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    EXPECT_FALSE(entry.path().filename().wstring().starts_with(L"vemlo-desktop-update-")) << entry.path().string();
  }
}

}  // namespace
