// vemlo-desktop.exe under Wine, driven as a person would: program_test.sh
// gives this test a fresh Wine prefix on an X display of its own with openbox
// and trayer. The test writes a linked state with queued sessions and the
// device token (Credential Manager), serves the account on 127.0.0.1, starts
// the program and then uses it through the X server: the tray icon and its
// menu with the mouse (xdotool; Wine's menus take no synthetic keys), a
// second start, Notepad in front. Screenshots land in $VEMLO_SCREENSHOTS.
// The tests run in order on one running program.
#include <gtest/gtest.h>

// The account server's sockets want their header before the rest of Windows.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/credentials.hpp"
#include "common/json.hpp"
#include "link/fake_account.hpp"
#include "screen_shot.hpp"
#include "store/files.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"
#include "support/spans.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kToken = "vt_e2e_0123456789abcdef";
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValue = L"vemlo Desktop";
// The tray menu of a linked, tracking program, top to bottom (the texts only
// stand in: rows are as high for any one-line text).
const std::vector<std::string> kMenuRows = {
    "Tracking", "Today: 0:00", "", "Open vemlo Desktop", "Open vemlo in the browser", "Pause tracking",
    "",         "Quit vemlo"};
constexpr std::size_t kPauseRow = 5;
constexpr std::size_t kQuitRow = 7;

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(100ms);
  }
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Unix paths from the driver script, seen through Wine's Z: drive.
fs::path windows_path(const std::string& unix_path) {
  std::string p = "Z:" + unix_path;
  for (char& c : p) c = c == '/' ? '\\' : c;
  return p;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A Unix command line through the host's shell (Wine starts Unix programs
// too); its output comes back through a file. Wine does not wait for a Unix
// program's end, so the script marks its own.
std::string unix_run(const std::string& command) {
  static int n = 0;
  const std::string base = env("VEMLO_E2E_DIR") + "/command-" + std::to_string(++n);
  {
    std::ofstream script(windows_path(base + ".sh"), std::ios::binary | std::ios::trunc);
    script << command << " >" << base << ".out 2>&1\ntouch " << base << ".done\n";
  }
  // A Unix program takes its arguments as written: the script by its Unix path.
  std::wstring line = L"Z:\\bin\\sh " + std::wstring(base.begin(), base.end()) + L".sh";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (!eventually([&] { return fs::exists(windows_path(base + ".done")); }, 30s)) ADD_FAILURE() << command;
  std::string out = read_text(windows_path(base + ".out"));
  std::error_code ec;
  for (const char* ending : {".sh", ".out", ".done"}) fs::remove(windows_path(base + ending), ec);
  return out;
}

void click_at(POINT p, int button = 1) {
  unix_run("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.3 click " +
           std::to_string(button));
}

struct Process {
  HANDLE handle = nullptr;
  DWORD id = 0;
};

Process start(const fs::path& exe, const std::wstring& args) {
  std::wstring line = L"\"" + exe.wstring() + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  CloseHandle(pi.hThread);
  return Process{pi.hProcess, pi.dwProcessId};
}

std::optional<DWORD> exit_code(const Process& p, std::chrono::milliseconds limit) {
  if (WaitForSingleObject(p.handle, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(p.handle, &code);
  return code;
}

// Top-level windows of a process with a class name.
std::vector<HWND> windows_of(DWORD pid, const wchar_t* class_name) {
  struct Search {
    DWORD pid;
    const wchar_t* class_name;
    std::vector<HWND> found;
  } search{pid, class_name, {}};
  EnumWindows(
      [](HWND w, LPARAM l) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t name[64]{};
        GetClassNameW(w, name, 64);
        if (owner == s.pid && std::wstring(name) == s.class_name) s.found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring text_of(HWND w) {
  wchar_t buf[512]{};
  GetWindowTextW(w, buf, 512);
  return buf;
}

// The height a static text control of that width needs for the text in the
// message font, the font the program gives its controls.
int text_height(const std::wstring& text, int width) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return -1;
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ before = SelectObject(dc, font);
  RECT box{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  SelectObject(dc, before);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return box.bottom - box.top;
}

// Where each row of a popup menu with these rows lies, from the menu's top
// left: a menu of the same rows shown by this process, measured and closed.
// Both processes draw with the same system metrics and font.
std::vector<RECT> measure_menu_rows(const std::vector<std::string>& rows) {
  std::vector<RECT> out;
  std::thread owner_thread([&] {
    HWND owner = CreateWindowExW(0, L"STATIC", L"menu owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    UINT id = 1;
    for (const auto& r : rows) {
      if (r.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        std::wstring w(r.begin(), r.end());
        AppendMenuW(menu, MF_STRING, id++, w.c_str());
      }
    }
    std::thread measurer([&, tid = GetCurrentThreadId()] {
      HWND popup = nullptr;
      eventually([&] {
        for (HWND w : windows_of(GetCurrentProcessId(), L"#32768")) {
          if (IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == tid) popup = w;
        }
        return popup != nullptr;
      });
      RECT frame{};
      if (popup) GetWindowRect(popup, &frame);
      for (int i = 0; popup && i < static_cast<int>(rows.size()); ++i) {
        RECT r{};
        GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r);
        out.push_back(RECT{r.left - frame.left, r.top - frame.top, r.right - frame.left, r.bottom - frame.top});
      }
      PostMessageW(owner, WM_CANCELMODE, 0, 0);
    });
    TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, owner, nullptr);
    measurer.join();
    DestroyMenu(menu);
    DestroyWindow(owner);
  });
  owner_thread.join();
  return out;
}

struct Running {
  std::unique_ptr<test::Account> account;
  fs::path program;
  fs::path data;
  fs::path shots;
  Process first;
  Process notepad;
  HWND window = nullptr;
  std::vector<std::string> queued;
};
Running* session = nullptr;

class Program : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto s = std::make_unique<Running>();
    s->program = windows_path(env("VEMLO_PROGRAM"));
    s->shots = windows_path(env("VEMLO_SCREENSHOTS"));
    s->account = std::make_unique<test::Account>();

    // The roaming folder of this prefix's user, as the program finds it.
    s->data = fs::path(env("APPDATA")) / "com.plimsode.vemlo-desktop" / "data";
    fs::create_directories(s->data / "history");
    State state;
    state.connection =
        Connection{.baseUrl = s->account->base_url(),
                   .device = Device{.id = "d1", .kind = "desktop", .name = "Desk", .createdAt = "2026-01-01T00:00:00Z"},
                   .userName = "Ada"};
    state.prefs.launchAtLogin = true;
    store::write_json_file(s->data / "state.json", store::write_state(state));
    std::vector<Session> outbox;
    const auto now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (int i = 0; i < 3; ++i) {
      auto q = support::session("queued-" + std::to_string(i), now_ms - 3'600'000 + i * 600'000,
                                now_ms - 3'540'000 + i * 600'000);
      s->queued.push_back(q.id);
      outbox.push_back(std::move(q));
    }
    std::string text;
    json::Writer w(text);
    store::ser_sessions(outbox, w);
    store::write_json_file(s->data / "outbox.json", text);

    auto store = api::system_credential_store();
    ASSERT_TRUE(store && api::store_device_token(*store, std::string(kToken)));

    const std::string base_url = s->account->base_url();
    SetEnvironmentVariableW(L"VEMLO_BASE_URL", std::wstring(base_url.begin(), base_url.end()).c_str());
    // The update check at start stays on this machine: https goes to a closed local port.
    SetEnvironmentVariableW(L"https_proxy", L"http://127.0.0.1:9");
    s->first = start(s->program, L"");
    ASSERT_NE(s->first.handle, nullptr) << "cannot start " << s->program;
    eventually([&] {
      for (HWND main : windows_of(s->first.id, L"vemlo-desktop.main"))
        if (IsWindowVisible(main)) s->window = main;
      return s->window != nullptr;
    });
    session = s.release();
  }

  static void TearDownTestSuite() {
    if (!session) return;
    for (const Process& p : {session->first, session->notepad}) {
      if (p.handle && !exit_code(p, 0ms)) TerminateProcess(p.handle, 1);
    }
    delete session;
    session = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->window, nullptr) << "the program showed no window";
  }

  static std::string state_json() { return read_text(session->data / "state.json"); }

  void shot(const std::string& name, std::optional<RECT> area = std::nullopt) {
    EXPECT_TRUE(support::save_screen(session->shots / (name + ".png"), area)) << name;
  }

  // The tray icon's centre on the screen, once it sits in trayer.
  static std::optional<POINT> tray_icon() {
    std::optional<POINT> at;
    eventually([&] {
      const std::string tree = unix_run("xwininfo -root -tree");
      const auto panel = tree.find("(\"panel\" \"trayer\")");
      if (panel == std::string::npos) return false;
      static const std::regex icon(
          R"re(\("explorer.exe" "explorer.exe"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(\d+)\+(\d+))re");
      std::smatch m;
      const std::string rest = tree.substr(panel);
      if (!std::regex_search(rest, m, icon)) return false;
      at = POINT{std::stoi(m[3]) + std::stoi(m[1]) / 2, std::stoi(m[4]) + std::stoi(m[2]) / 2};
      return true;
    });
    return at;
  }

  // Opens the tray menu with a click and returns its window.
  static HWND open_tray_menu(int button) {
    const auto icon = tray_icon();
    if (!icon) return nullptr;
    click_at(*icon, button);
    HWND menu = nullptr;
    eventually([&] {
      for (HWND w : windows_of(session->first.id, L"#32768"))
        if (IsWindowVisible(w)) menu = w;
      return menu != nullptr;
    });
    return menu;
  }

  static void choose(HWND menu, std::size_t row) {
    const auto rows = measure_menu_rows(kMenuRows);
    ASSERT_EQ(rows.size(), kMenuRows.size());
    RECT frame{};
    GetWindowRect(menu, &frame);
    const RECT& r = rows[row];
    click_at(POINT{frame.left + (r.left + r.right) / 2, frame.top + (r.top + r.bottom) / 2});
  }
};

TEST_F(Program, TheWindowIsVemloAt440By720WithTheRuntimeNotice) {
  EXPECT_EQ(text_of(session->window), L"vemlo");
  RECT client{};
  GetClientRect(session->window, &client);
  EXPECT_EQ(client.right - client.left, 440);
  EXPECT_EQ(client.bottom - client.top, 720);
  // Smaller than the least size is refused.
  RECT outer{};
  GetWindowRect(session->window, &outer);
  SetWindowPos(session->window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT shrunk{};
  eventually([&] {
    GetClientRect(session->window, &shrunk);
    return shrunk.right < 440;
  });
  EXPECT_EQ(shrunk.right - shrunk.left, 380);
  EXPECT_EQ(shrunk.bottom - shrunk.top, 480);
  SetWindowPos(session->window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  HWND notice = FindWindowExW(session->window, nullptr, L"Static", nullptr);
  ASSERT_NE(notice, nullptr);
  const std::wstring said = text_of(notice);
  // Wine has no runtime at all: the notice says that one is missing, not
  // that one is too old or did not start.
  EXPECT_NE(said.find(L"WebView2 Runtime, which is not installed on this computer."), std::wstring::npos) << said;
  // Closing the window ends the program, tracking with it: a reader of the
  // notice must not expect tracking to go on after closing it.
  EXPECT_NE(said.find(L"quits vemlo Desktop"), std::wstring::npos) << "the notice does not say what closing does";
  RECT box{};
  GetClientRect(notice, &box);
  EXPECT_LE(text_height(said, box.right), box.bottom) << "the notice is cut off";
  HWND button = FindWindowExW(session->window, nullptr, L"Button", nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(text_of(button), L"Get WebView2");
  std::this_thread::sleep_for(1s);
  GetWindowRect(session->window, &outer);
  shot("window", outer);

  // The button hands the runtime's download page to the system's opener
  // (Wine passes it on to the host's xdg-open, a stand-in here).
  PostMessageW(button, BM_CLICK, 0, 0);
  const fs::path opened = windows_path(env("VEMLO_E2E_DIR") + "/opened");
  EXPECT_TRUE(eventually([&] { return read_text(opened).find("microsoft-edge/webview2") != std::string::npos; }, 30s))
      << read_text(opened);
}

TEST_F(Program, StartAtLoginIsTheRunValueWithHidden) {
  wchar_t value[1024]{};
  DWORD size = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, value, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), L"\"" + session->program.wstring() + L"\" --hidden");
  // What another program reads from outside.
  const std::string query =
      unix_run("wine reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' /v 'vemlo Desktop'");
  EXPECT_NE(query.find("--hidden"), std::string::npos) << query;
  EXPECT_NE(query.find("vemlo-desktop.exe"), std::string::npos) << query;
}

TEST_F(Program, TheQueuedSessionsReachTheAccountWithTheToken) {
  EXPECT_TRUE(eventually([&] { return session->account->held_count() >= session->queued.size(); }));
  for (const auto& id : session->queued) EXPECT_TRUE(session->account->held(id).has_value()) << id;
  for (const auto& u : session->account->uploads()) EXPECT_EQ(u.token, kToken);
  EXPECT_TRUE(eventually([&] {
    const std::string outbox = read_text(session->data / "outbox.json");
    return outbox.find("queued-") == std::string::npos;
  })) << read_text(session->data / "outbox.json");
}

TEST_F(Program, ASecondStartBringsTheWindowBackAndEndsWithZero) {
  ShowWindow(session->window, SW_MINIMIZE);
  ASSERT_TRUE(eventually([&] { return IsIconic(session->window) != FALSE; }));
  const Process second = start(session->program, L"--hidden");
  ASSERT_NE(second.handle, nullptr);
  EXPECT_EQ(exit_code(second, 60s), DWORD{0});
  CloseHandle(second.handle);
  EXPECT_TRUE(eventually([&] { return !IsIconic(session->window) && IsWindowVisible(session->window); }));
  EXPECT_EQ(windows_of(session->first.id, L"vemlo-desktop.main").size(), 1u);
  EXPECT_FALSE(exit_code(session->first, 0ms).has_value()) << "the first instance ended";
}

TEST_F(Program, TheTrayMenuPausesAndResumesTracking) {
  HWND menu = open_tray_menu(1);
  ASSERT_NE(menu, nullptr) << "a left click opened no menu";
  RECT frame{};
  GetWindowRect(menu, &frame);
  std::this_thread::sleep_for(500ms);
  RECT around{frame.left - 40, 0, std::min<LONG>(frame.right + 40, GetSystemMetrics(SM_CXSCREEN)), frame.bottom + 20};
  shot("tray-menu", around);
  // One menu per click, not one for each message the click brings.
  EXPECT_EQ(windows_of(session->first.id, L"#32768").size(), 1u);
  choose(menu, kPauseRow);
  EXPECT_TRUE(eventually([] { return state_json().find(R"("paused":true)") != std::string::npos; })) << state_json();

  // The right button opens the same menu; the row now resumes.
  menu = open_tray_menu(3);
  ASSERT_NE(menu, nullptr) << "a right click opened no menu";
  choose(menu, kPauseRow);
  EXPECT_TRUE(eventually([] { return state_json().find(R"("paused":false)") != std::string::npos; })) << state_json();
}

TEST_F(Program, NotepadInFrontIsTrackedAndFiledByItsProgramNameAfterQuit) {
  session->notepad = start("C:\\windows\\system32\\notepad.exe", L"");
  const Process& notepad = session->notepad;
  ASSERT_NE(notepad.handle, nullptr);
  HWND pad = nullptr;
  ASSERT_TRUE(eventually([&] {
    for (HWND w : windows_of(notepad.id, L"Notepad"))
      if (IsWindowVisible(w)) pad = w;
    return pad != nullptr;
  }));
  SetForegroundWindow(pad);
  EXPECT_TRUE(eventually([] { return state_json().find("notepad.exe") != std::string::npos; }, 30s)) << state_json();
  // A span counts from 20 s on.
  std::this_thread::sleep_for(25s);

  HWND menu = open_tray_menu(1);
  ASSERT_NE(menu, nullptr);
  choose(menu, kQuitRow);
  EXPECT_EQ(exit_code(session->first, 60s), DWORD{0});

  bool filed = false;
  for (const auto& f : fs::directory_iterator(session->data / "history")) {
    const std::string day = read_text(f.path());
    if (day.find(R"("subject":"notepad.exe")") != std::string::npos &&
        day.find(R"("bundleId":"notepad.exe")") != std::string::npos) {
      filed = true;
    }
  }
  EXPECT_TRUE(filed) << "no day file holds the Notepad span";
  EXPECT_NE(state_json().find(R"("open":null)"), std::string::npos) << state_json();
}

// Logging off ends and saves the running span as a quit does.
TEST_F(Program, TheEndOfTheSessionSavesTheRunningSpan) {
  const Process again = start(session->program, L"--hidden");
  ASSERT_NE(again.handle, nullptr);
  HWND messages = nullptr;
  ASSERT_TRUE(eventually([&] {
    const auto found = windows_of(again.id, L"com.plimsode.vemlo-desktop.messages");
    if (!found.empty()) messages = found.front();
    return messages != nullptr && !windows_of(again.id, L"vemlo-desktop.main").empty();
  }));
  // "--hidden": shown, minimized.
  HWND main = windows_of(again.id, L"vemlo-desktop.main").front();
  EXPECT_TRUE(eventually([&] { return IsWindowVisible(main) && IsIconic(main); }));
  for (HWND pad : windows_of(session->notepad.id, L"Notepad")) SetForegroundWindow(pad);
  ASSERT_TRUE(eventually([] { return state_json().find(R"("open":{"id")") != std::string::npos; }, 30s))
      << state_json();

  DWORD_PTR answer = 0;
  ASSERT_TRUE(
      SendMessageTimeoutW(messages, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10'000, &answer));
  EXPECT_EQ(answer, DWORD_PTR{TRUE});
  SendMessageTimeoutW(messages, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10'000, &answer);
  EXPECT_EQ(exit_code(again, 30s), DWORD{0});
  CloseHandle(again.handle);
  EXPECT_NE(state_json().find(R"("open":null)"), std::string::npos) << state_json();
}

// The window is the program's only one: closing it ends the program.
TEST_F(Program, ClosingTheWindowEndsTheProgram) {
  const Process again = start(session->program, L"");
  ASSERT_NE(again.handle, nullptr);
  HWND main = nullptr;
  ASSERT_TRUE(eventually([&] {
    for (HWND w : windows_of(again.id, L"vemlo-desktop.main"))
      if (IsWindowVisible(w)) main = w;
    return main != nullptr;
  }));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(exit_code(again, 30s), DWORD{0});
  CloseHandle(again.handle);
  EXPECT_NE(state_json().find(R"("open":null)"), std::string::npos) << state_json();
}

TEST_F(Program, TheTokenIsInNoDataFile) {
  const fs::path root = session->data.parent_path();
  std::size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(root)) {
    if (!f.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(read_text(f.path()).find(kToken), std::string::npos) << f.path();
  }
  EXPECT_GT(files, 2u);
}

}  // namespace
