// The Windows shell layer's own rules and facilities under Wine: menu and
// tooltip texts, the Run value, the data
// folder, the tray icon, the dialogs found by title and answered by their
// buttons, and the program file as Windows and its package see it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "shell/assets.hpp"
#include "shell/win32/platform.hpp"
#include "shell/win32/dialogs.hpp"
#include "shell/win32/folders.hpp"
#include "shell/win32/main_loop.hpp"
#include "shell/win32/run.hpp"
#include "shell/win32/tray.hpp"

namespace {

using namespace std::chrono_literals;

TEST(MenuText, AnAmpersandIsShownNotTakenAsAMnemonic) {
  EXPECT_EQ(shell::win32::menu_text("Now: Tom & Jerry"), L"Now: Tom && Jerry");
  EXPECT_EQ(shell::win32::menu_text("Quit vemlo"), L"Quit vemlo");
  EXPECT_EQ(shell::win32::menu_text("Now: caf\xc3\xa9"), L"Now: caf\u00e9");
}

TEST(TooltipText, ClippedTo127UnitsNeverSplittingAPair) {
  EXPECT_EQ(shell::win32::tooltip_text("vemlo \xc2\xb7 Paused"), L"vemlo \u00b7 Paused");
  EXPECT_EQ(shell::win32::tooltip_text(std::string(200, 'a')), std::wstring(127, L'a'));
  // 126 units, then a character of two units: it does not fit whole.
  const std::string emoji = "\xf0\x9f\x94\x91";
  EXPECT_EQ(shell::win32::tooltip_text(std::string(126, 'a') + emoji), std::wstring(126, L'a'));
  EXPECT_EQ(shell::win32::tooltip_text(std::string(125, 'a') + emoji).size(), 127u);
}

TEST(RunValue, WrittenReadBackAndRemoved) {
  const std::wstring name = L"vemlo shell test";
  const std::wstring command = L"\"C:\\Program Files\\v\\vemlo-desktop.exe\" --hidden";
  ASSERT_TRUE(shell::win32::write_run_value(name, command));
  wchar_t value[512]{};
  DWORD size = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, shell::win32::kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), command);
  ASSERT_TRUE(shell::win32::write_run_value(name, std::nullopt));
  size = sizeof value;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, shell::win32::kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_FILE_NOT_FOUND);
  // Removing what is not there is no failure.
  EXPECT_TRUE(shell::win32::write_run_value(name, std::nullopt));
}

// An update's installer ends the program, often from the thread of the
// dialog's answer; the notification area would keep the icon of the ended
// program, so it goes first, on the main thread, before the call returns.
TEST(TrayIcon, TakenAwayFromAnotherThreadBeforeTheCallReturns) {
  ASSERT_TRUE(shell::win32::start_main_loop("vemlo shell test tray"));
  shell::win32::Win32Platform platform("vemlo shell test");
  ASSERT_EQ(platform.create_tray({shell::kTrayIconPng, shell::kTrayIconPngSize}, "vemlo"), "");
  // Changing the icon's tooltip succeeds only while the notification area holds it.
  const auto shown = [] {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = shell::win32::message_window();
    d.uID = 1;
    d.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &d) != FALSE;
  };
  ASSERT_TRUE(shown());
  std::atomic<bool> shown_after{true};
  std::thread installer([&] {
    platform.remove_tray();
    shown_after = shown();
    platform.exit(0);
  });
  // The main thread is busy a while before it serves the request.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(shell::win32::run_main_loop(), 0);
  installer.join();
  EXPECT_FALSE(shown_after);
}

TEST(DataFolder, TheRoamingFolderThenTheIdentifier) {
  const auto dir = shell::win32::roaming_app_data_dir("com.plimsode.vemlo-desktop");
  ASSERT_TRUE(dir.has_value());
  const char* appdata = std::getenv("APPDATA");
  ASSERT_NE(appdata, nullptr);
  EXPECT_EQ(dir->parent_path(), std::filesystem::path(appdata));
  EXPECT_EQ(dir->filename(), L"com.plimsode.vemlo-desktop");
}

// ---- dialogs: found by title, answered by clicking a button by its text

HWND find_dialog(const wchar_t* title) {
  HWND found = nullptr;
  for (int i = 0; i < 200 && !found; ++i) {
    found = FindWindowW(nullptr, title);
    if (!found) std::this_thread::sleep_for(50ms);
  }
  return found;
}

HWND button_now(HWND dialog, const std::wstring& text) {
  struct Search {
    std::wstring text;
    HWND found = nullptr;
  } search{text};
  EnumChildWindows(
      dialog,
      [](HWND w, LPARAM l) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(l);
        wchar_t buf[128]{};
        GetWindowTextW(w, buf, 128);
        if (s.text == buf) s.found = w;
        return s.found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A task dialog's window has its title before its buttons exist: on a busy
// machine the search must wait for them.
HWND find_button(HWND dialog, const std::wstring& text) {
  HWND found = nullptr;
  for (int i = 0; i < 200 && !found; ++i) {
    found = button_now(dialog, text);
    if (!found) std::this_thread::sleep_for(50ms);
  }
  return found;
}

struct Answer {
  bool confirmed = false;
  std::thread::id thread;
};

std::future<Answer> ask(shell::win32::Win32Dialogs& dialogs) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  dialogs.ask("Update available", "vemlo Desktop 2.4.0 is ready. Restart now to update?", "Restart now", "Later",
              [promise](bool confirmed) {
                promise->set_value(Answer{confirmed, std::this_thread::get_id()});
              });
  return future;
}

TEST(Dialogs, AskShowsBothButtonTextsAndAnswersOffTheCallersThread) {
  shell::win32::Win32Dialogs dialogs;
  for (const auto& [button, confirmed] : {std::pair{L"Restart now", true}, std::pair{L"Later", false}}) {
    auto answer = ask(dialogs);  // returns at once: the dialog has a thread of its own
    HWND dialog = find_dialog(L"Update available");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(find_button(dialog, L"Later"), nullptr);
    HWND chosen = find_button(dialog, button);
    ASSERT_NE(chosen, nullptr) << "no button";
    PostMessageW(chosen, BM_CLICK, 0, 0);
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    const Answer a = answer.get();
    EXPECT_EQ(a.confirmed, confirmed);
    EXPECT_NE(a.thread, std::this_thread::get_id());
  }
}

TEST(Dialogs, ClosingTheQuestionAnswersNo) {
  shell::win32::Win32Dialogs dialogs;
  auto answer = ask(dialogs);
  HWND dialog = find_dialog(L"Update available");
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(find_button(dialog, L"Later"), nullptr);  // set up, so it hears the close
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(answer.get().confirmed);
}

TEST(Dialogs, AMessageShowsItsTitleAndDoesNotWait) {
  shell::win32::Win32Dialogs dialogs;
  dialogs.message("Check for updates", "vemlo Desktop 2.3.0 is the newest version.", shell::Dialogs::Kind::info);
  HWND dialog = find_dialog(L"Check for updates");
  ASSERT_NE(dialog, nullptr);
  HWND ok = find_button(dialog, L"OK");
  ASSERT_NE(ok, nullptr);
  PostMessageW(ok, BM_CLICK, 0, 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = !IsWindow(dialog);
    if (!gone) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(gone);
}

// ---- the program file: its version, icon and manifest as Windows reads them

namespace program_file {

std::wstring program() {
  const char* p = std::getenv("VEMLO_PROGRAM");
  std::string path = p ? std::string("Z:") + p : std::string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return std::wstring(path.begin(), path.end());
}

std::wstring wide_env(const char* name) {
  const char* v = std::getenv(name);
  const std::string s = v ? v : "";
  return std::wstring(s.begin(), s.end());
}

TEST(ProgramFile, CarriesTheProjectVersion) {
  const std::wstring exe = program();
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<unsigned char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  const std::wstring version = wide_env("VEMLO_VERSION");
  const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                               std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                               std::to_wstring(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, version);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  for (const wchar_t* key :
       {L"\\StringFileInfo\\040904B0\\FileVersion", L"\\StringFileInfo\\040904B0\\ProductVersion"}) {
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&text), &len)) << key;
    EXPECT_EQ(std::wstring(text), version) << key;
  }
  wchar_t* name = nullptr;
  ASSERT_TRUE(
      VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductName", reinterpret_cast<void**>(&name), &len));
  EXPECT_EQ(std::wstring(name), L"vemlo Desktop");
}

TEST(ProgramFile, HasTheWindowIconAndAManifestForDpiAndCommonControls) {
  HMODULE exe = LoadLibraryExW(program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14)), nullptr) << "no icon group 32512";
  HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr) << "no manifest";
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(exe, manifest)));
  const std::string text(bytes, SizeofResource(exe, manifest));
  EXPECT_NE(text.find("PerMonitorV2"), std::string::npos);
  EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(text.find("<longPathAware"), std::string::npos);
  FreeLibrary(exe);
}

// What the package runs while it removes the program: start at login goes,
// another program's stays, and the program ends at once without a window.
TEST(ProgramFile, TheUninstallArgumentRemovesStartAtLoginAndEnds) {
  const std::wstring ours = L"vemlo Desktop";
  const std::wstring other = L"vemlo shell test other";
  ASSERT_TRUE(shell::win32::write_run_value(ours, L"\"C:\\v\\vemlo-desktop.exe\" --hidden"));
  ASSERT_TRUE(shell::win32::write_run_value(other, L"C:\\other\\other.exe"));
  const std::wstring exe = program();
  const std::wstring argument(shell::kUninstallArg.begin(), shell::kUninstallArg.end());
  std::wstring command = L"\"" + exe + L"\" " + argument;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(
      CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  const DWORD waited = WaitForSingleObject(process.hProcess, 30'000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  DWORD code = 999;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the program did not end";
  EXPECT_EQ(code, 0u);
  const auto present = [](const std::wstring& name) {
    return RegGetValueW(HKEY_CURRENT_USER, shell::win32::kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
  };
  EXPECT_FALSE(present(ours));
  EXPECT_TRUE(present(other));
  EXPECT_TRUE(shell::win32::write_run_value(other, std::nullopt));
}

}  // namespace program_file

}  // namespace
