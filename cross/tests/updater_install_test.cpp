// Installing on Windows: the package goes to a temporary ".msi" file that
// Windows Installer gets in passive mode, and the program ends with exit
// code 0. A stand-in takes msiexec's place so the test sees what it gets;
// the real one runs in the package's own test (msi_test.sh).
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

// Runs the stand-in program on the package with the given installer and
// returns its exit code.
DWORD install_child(const fs::path& package, const fs::path& error_file, const fs::path& installer) {
  const fs::path child = bin() / "updater_install_child.exe";
  std::wstring command = L"\"" + child.wstring() + L"\" \"" + package.wstring() + L"\" \"" + error_file.wstring() + L"\" \"" +
                         installer.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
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

TEST(WindowsInstall, HandsTheTemporaryPackageToTheInstallerPassivelyAndExitsWithZero) {
  Folder dir;
  const fs::path package = dir.path / "package";
  const std::string bytes_in = std::string("package bytes\0with a NUL", 24);
  std::ofstream(package, std::ios::binary) << bytes_in;
  const fs::path out = dir.path / "installer-ran.txt";
  ASSERT_TRUE(SetEnvironmentVariableW(L"VEMLO_TEST_INSTALLER_OUT", out.c_str()));
  const fs::path installer = bin() / "vemlo_test_installer.exe";
  EXPECT_EQ(install_child(package, dir.path / "error.txt", installer), 0u);
  EXPECT_FALSE(fs::exists(dir.path / "error.txt"));

  for (int i = 0; i < 300 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(out)) << "the installer did not run";
  const std::string bytes = read_text(out);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  ASSERT_TRUE(text.find(L'\n') != std::wstring::npos);
  std::wstring command = text.substr(text.find(L'\n') + 1);
  ASSERT_TRUE(command.ends_with(L'\n'));
  command.pop_back();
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
  std::wstring temp = fs::temp_directory_path().wstring();
  while (temp.ends_with(L'\\')) temp.pop_back();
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
  EXPECT_EQ(install_child(package, dir.path / "error.txt", dir.path / "no-such-msiexec.exe"), 3u);
  const std::string error = read_text(dir.path / "error.txt");
  EXPECT_TRUE(error.starts_with("cannot start the installer: ")) << error;
}

}  // namespace
