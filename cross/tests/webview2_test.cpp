// The WebView2 layer under Wine, where the real runtime cannot run: a
// stand-in runtime library built from the same declarations is registered
// the way the runtime registers itself, and the shell finds it, loads it and
// drives it as it would the real one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/shared.hpp"
#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "shell/minimized_release.hpp"
#include "shell/restart_policy.hpp"
#include "shell/win32/main_loop.hpp"
#include "shell/win32/page_recovery.hpp"
#include "shell/win32/web.hpp"
#include "shell/win32/webview2_api.hpp"
#include "shell/win32/webview2_runtime.hpp"
#include "win/wide.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"

namespace shell::win32 {

// Failures name the state.
void PrintTo(Web::State state, std::ostream* out) {
  constexpr const char* kNames[] = {"starting", "page", "notice", "resting"};
  *out << kNames[static_cast<int>(state)];
}

}  // namespace shell::win32

namespace {

namespace fs = std::filesystem;
using shell::win32::find_runtime;
namespace wv2_kind = shell::win32::wv2;

fs::path test_folder() {
  wchar_t self[MAX_PATH]{};
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, n)).parent_path();
}

fs::path fake_library() { return test_folder() / L"fake-webview2" / L"EmbeddedBrowserWebView.dll"; }

std::wstring client_key() {
  return std::wstring(shell::win32::kUpdaterClients) + std::wstring(shell::win32::kRuntimeClientId);
}
std::wstring state_key() {
  return std::wstring(shell::win32::kUpdaterClientState) + std::wstring(shell::win32::kRuntimeClientId);
}

void set_text(HKEY root, REGSAM view, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &k, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

void remove_keys(HKEY root, REGSAM view) {
  RegDeleteKeyExW(root, client_key().c_str(), view, 0);
  RegDeleteKeyExW(root, state_key().c_str(), view, 0);
}

// The runtime as its updater leaves it: a version, and a folder holding the
// library (the stand-in) where the runtime keeps its own.
struct Installed {
  support::TempDir dir{"vemlo-wv2-"};
  fs::path folder = dir.path() / L"Application" / L"131.0.2903.70";

  Installed(HKEY root, REGSAM view, const std::wstring& version) : root_(root), view_(view) {
    const auto library = shell::win32::runtime_library_in(folder);
    fs::create_directories(library.parent_path());
    fs::copy_file(fake_library(), library);
    set_text(root, view, client_key(), L"pv", version);
    set_text(root, view, state_key(), L"EBWebView", folder.wstring());
  }
  ~Installed() { remove_keys(root_, view_); }

 private:
  HKEY root_;
  REGSAM view_;
};

TEST(RuntimeFinder, PerMachineOrPerUserByTheClientKeysVersion) {
  remove_keys(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  remove_keys(HKEY_CURRENT_USER, 0);
  support::TempDir program;
  const auto none = find_runtime(program.path());
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, shell::win32::RuntimeTrouble::Kind::missing);
  {
    Installed user(HKEY_CURRENT_USER, 0, L"131.0.2903.70");
    const auto found = find_runtime(program.path());
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->sdk_loader);
    EXPECT_EQ(found->version, L"131.0.2903.70");
    EXPECT_EQ(found->path, user.folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll");
  }
  {
    // The machine's registration lives in the 32-bit view of its keys.
    Installed machine(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"130.0.1.2");
    const auto found = find_runtime(program.path());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->version, L"130.0.1.2");
  }
  for (const wchar_t* gone : {L"", L"0.0.0.0"}) {
    Installed removed(HKEY_CURRENT_USER, 0, gone);
    const auto found = find_runtime(program.path());
    ASSERT_FALSE(found.has_value()) << win::narrow(gone);
    EXPECT_EQ(found.error().kind, shell::win32::RuntimeTrouble::Kind::missing) << win::narrow(gone);
  }
  {
    // Registered, but its folder holds no library.
    Installed emptied(HKEY_CURRENT_USER, 0, L"131.0.2903.70");
    fs::remove(shell::win32::runtime_library_in(emptied.folder));
    EXPECT_FALSE(find_runtime(program.path()).has_value());
  }
  // The SDK's loader beside the program goes first.
  std::ofstream(program.path() / L"WebView2Loader.dll").put('x');
  const auto loader = find_runtime(program.path());
  ASSERT_TRUE(loader.has_value());
  EXPECT_TRUE(loader->sdk_loader);
  EXPECT_EQ(loader->path, program.path() / L"WebView2Loader.dll");
}

TEST(RuntimeFinder, ARuntimeOlderThanTheOldestSupportedIsNotStartedAndNamed) {
  remove_keys(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  remove_keys(HKEY_CURRENT_USER, 0);
  support::TempDir program;
  using Kind = shell::win32::RuntimeTrouble::Kind;
  struct Case {
    const wchar_t* version;
    std::optional<Kind> trouble;  // none: found
  };
  for (const auto& [version, trouble] :
       {Case{L"86.0.616.0", Kind::too_old}, Case{L"98.0.1108.62", Kind::too_old}, Case{L"99.0.1150.30", {}},
        Case{L"131.0.2903.70", {}}, Case{L"1000.0.0.1", {}}, Case{L"9.0.0.0", Kind::too_old}, Case{L"99", {}},
        Case{L"v131.0", Kind::missing}, Case{L".131", Kind::missing}, Case{L"131x.0", Kind::missing}}) {
    Installed user(HKEY_CURRENT_USER, 0, version);
    const auto found = find_runtime(program.path());
    EXPECT_EQ(found.has_value(), !trouble) << win::narrow(version);
    if (found || !trouble) continue;
    EXPECT_EQ(found.error().kind, *trouble) << win::narrow(version);
    EXPECT_EQ(found.error().version, *trouble == Kind::too_old ? std::wstring(version) : L"") << win::narrow(version);
  }
  // An old one per machine does not hide a current one of the user's.
  Installed machine(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"98.0.1108.62");
  const auto old = find_runtime(program.path());
  ASSERT_FALSE(old.has_value());
  EXPECT_EQ(old.error().version, L"98.0.1108.62");
  Installed user(HKEY_CURRENT_USER, 0, L"131.0.2903.70");
  const auto found = find_runtime(program.path());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->version, L"131.0.2903.70");
}

TEST(RuntimeFinder, TheViewsDataIsLocalNotRoaming) {
  const auto dir = shell::win32::web_view_data_dir("com.plimsode.vemlo-desktop");
  ASSERT_TRUE(dir.has_value());
  const char* local = std::getenv("LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(dir->parent_path(), fs::path(local));
  EXPECT_EQ(dir->filename(), L"com.plimsode.vemlo-desktop");
}

// ---- the page in the stand-in view -------------------------------------------

struct Fake {
  HMODULE module = nullptr;
  void (*take_log)(char*, int) = nullptr;
  void (*fail_environment)(BOOL) = nullptr;
  void (*hold_controller)(BOOL) = nullptr;
  int (*finish_controller)() = nullptr;
  void (*counts_into)(char*, int) = nullptr;
  int (*request)(const wchar_t*, char*, int, char*, int*) = nullptr;
  int (*navigate)(const wchar_t*) = nullptr;
  int (*new_window)(const wchar_t*) = nullptr;
  int (*message)(const wchar_t*, const wchar_t*) = nullptr;
  void (*unreadable_requests)(BOOL) = nullptr;
  int (*in_handler)() = nullptr;
  void (*set_source)(const wchar_t*) = nullptr;
  int (*reload)() = nullptr;
  int (*process_failed)(int) = nullptr;
  void (*old_runtime)(BOOL) = nullptr;
  int (*context_menu_into)(const wchar_t*, char*, int) = nullptr;

  template <class F>
  void bind(F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(f, nullptr) << name;
  }
  // The library the shell loaded, found by its path.
  void attach(const fs::path& path) {
    module = GetModuleHandleW(path.c_str());
    ASSERT_NE(module, nullptr);
    bind(take_log, "fake_wv2_take_log");
    bind(fail_environment, "fake_wv2_fail_environment");
    bind(hold_controller, "fake_wv2_hold_controller");
    bind(finish_controller, "fake_wv2_finish_controller");
    bind(counts_into, "fake_wv2_counts");
    bind(request, "fake_wv2_request");
    bind(navigate, "fake_wv2_navigate");
    bind(new_window, "fake_wv2_new_window");
    bind(message, "fake_wv2_message");
    bind(unreadable_requests, "fake_wv2_unreadable_requests");
    bind(in_handler, "fake_wv2_in_handler");
    bind(set_source, "fake_wv2_set_source");
    bind(reload, "fake_wv2_reload");
    bind(process_failed, "fake_wv2_process_failed");
    bind(old_runtime, "fake_wv2_old_runtime");
    bind(context_menu_into, "fake_wv2_context_menu");
  }
  // What a right click offers where the view would offer `items`; none when
  // the shell does not filter the menu.
  std::optional<std::string> context_menu(const wchar_t* items) const {
    char offered[512]{};
    if (context_menu_into(items, offered, sizeof offered) != 0) return std::nullopt;
    return std::string(offered);
  }
  std::vector<std::string> log() const {
    std::vector<char> text(1 << 20);
    take_log(text.data(), static_cast<int>(text.size()));
    std::vector<std::string> lines;
    std::istringstream in(text.data());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string counts() const {
    char text[256]{};
    counts_into(text, sizeof text);
    return text;
  }
};

// Tells the page of changes as the program's platform layer does.
class Platform final : public shell::Platform {
 public:
  shell::win32::Web* web = nullptr;
  std::vector<std::string> opened;
  void emit(std::string_view event, std::string_view payload) override {
    if (web) web->emit(event, payload);
  }
  std::string create_tray(std::span<const unsigned char>, std::string_view) override { return {}; }
  void set_tray(shell::TrayMenu) override {}
  void open_url(const std::string& url) override { opened.push_back(url); }
  void set_launch_at_login(bool) override {}
  shell::Window* main_window() override { return nullptr; }
  void exit(int) override {}
};

class Dialogs final : public shell::Dialogs {
 public:
  void message(std::string, std::string, Kind) override {}
  void ask(std::string, std::string, std::string, std::string, std::function<void(bool)>) override {}
};

shell::win32::Web* g_web = nullptr;
// Each move of the window started as its title bar's, and whether one of the
// shell's handlers of the runtime was running then.
std::vector<bool> g_moves;
int (*g_in_handler)() = nullptr;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (g_web) {
    if (auto handled = g_web->handle(message, wparam, lparam)) return *handled;
  }
  if (message == WM_NCLBUTTONDOWN && wparam == HTCAPTION) {
    // Recorded, not run: the system's move loop would wait for the mouse.
    g_moves.push_back(g_in_handler && g_in_handler());
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

using namespace std::chrono_literals;
using State = shell::win32::Web::State;

// Runs this thread's messages, the window's timer among them, until `done`
// holds or ten seconds pass; whether it came to hold.
template <class F>
bool pump_until(F done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void pump_for(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  (void)pump_until([until] { return std::chrono::steady_clock::now() > until; });
}

// Runs what is posted to this thread, and what that posts in turn, until
// nothing is left: all the runtime had to answer from the loop.
void settle() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The index of the first line that starts with `start`; the count without one.
std::size_t first_starting(const std::vector<std::string>& lines, std::string_view start) {
  const auto at =
      std::find_if(lines.begin(), lines.end(), [start](const std::string& l) { return l.starts_with(start); });
  return static_cast<std::size_t>(at - lines.begin());
}

std::ptrdiff_t count_starting(const std::vector<std::string>& lines, std::string_view start) {
  return std::count_if(lines.begin(), lines.end(), [start](const std::string& l) { return l.starts_with(start); });
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

bool visible_child(HWND parent, const wchar_t* cls, const std::wstring& text) {
  HWND child = FindWindowExW(parent, nullptr, cls, text.c_str());
  return child && IsWindowVisible(child);
}

// What the window's notice says, when it is up (by its own flag: a window
// that is not mapped shows no child).
std::optional<std::string> notice_of(HWND parent) {
  HWND text = FindWindowExW(parent, nullptr, L"Static", nullptr);
  if (!text || (GetWindowLongW(text, GWL_STYLE) & WS_VISIBLE) == 0) return std::nullopt;
  wchar_t said[1024]{};
  GetWindowTextW(text, said, 1024);
  return win::narrow(said);
}

// Whether the notice's box holds all its text, in the box's own font, and
// the button, when up, stands below the text.
bool notice_fits(HWND parent) {
  HWND text = FindWindowExW(parent, nullptr, L"Static", nullptr);
  if (!text) return false;
  wchar_t said[1024]{};
  GetWindowTextW(text, said, 1024);
  RECT box{};
  GetClientRect(text, &box);
  HDC dc = GetDC(text);
  HGDIOBJ before = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(text, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, box.right, 0};
  DrawTextW(dc, said, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  SelectObject(dc, before);
  ReleaseDC(text, dc);
  RECT text_at{}, button_at{};
  GetWindowRect(text, &text_at);
  HWND button = FindWindowExW(parent, nullptr, L"Button", nullptr);
  if (button) GetWindowRect(button, &button_at);
  const bool button_up = button && (GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) != 0;
  return needed.bottom > 0 && needed.bottom <= box.bottom && (!button_up || button_at.top >= text_at.bottom);
}

bool runtime_button_up(HWND parent) {
  HWND button = FindWindowExW(parent, nullptr, L"Button", win::widen(shell::win32::kRuntimeButton).c_str());
  return button && (GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) != 0;
}

class PageInView : public ::testing::Test {
 protected:
  // No runtime registered, before a fixture that derives from this one
  // registers its own.
  PageInView() {
    remove_keys(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
    remove_keys(HKEY_CURRENT_USER, 0);
  }

  void SetUp() override {
    // Answers reach the page through the main loop, as in the program.
    static const bool loop = shell::win32::start_main_loop("vemlo webview2 test");
    ASSERT_TRUE(loop);
    app.manage(engine::Shared(support::engine_in(dir.path()), app.host()));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"vemlo webview2 test";
    RegisterClassExW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"vemlo", WS_OVERLAPPEDWINDOW, 0, 0, 440, 720, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    web = std::make_unique<shell::win32::Web>(
        app, [this](const std::string& url) { platform.open_url(url); }, release_delay, [this] { return now; });
    recovery = std::make_unique<shell::win32::PageRecovery>(*web);
    platform.web = web.get();
    g_web = web.get();
  }
  void TearDown() override {
    g_web = nullptr;
    platform.web = nullptr;
    recovery.reset();
    web.reset();
    // What the runtime still had under way ends here, not in the next test.
    settle();
    if (window) DestroyWindow(window);
  }

  bool page_shown() {
    if (!pump_until([this] { return web->state() == State::page; })) return false;
    settle();
    return true;
  }

  bool notice_shown() const { return visible_child(window, L"Button", win::widen(shell::win32::kRuntimeButton)); }

  // Runs the calls the tests held, in the order they came: each answers as
  // the worker that runs it would, from its own turn.
  void run_held_calls() {
    auto calls = std::move(held_calls);
    held_calls.clear();
    for (auto& call : calls) call();
  }

  support::TempDir dir;
  Platform platform;
  Dialogs dialogs;
  // While set, the page's calls wait, as if their worker were slow.
  bool hold_calls = false;
  std::vector<std::function<void()>> held_calls;
  shell::App app{shell::generate_context(), platform, dialogs, [this](std::function<void()> task) {
                   if (hold_calls) {
                     held_calls.push_back(std::move(task));
                   } else {
                     task();
                   }
                 }};
  HWND window = nullptr;
  std::chrono::milliseconds release_delay = shell::kReleaseDelay;
  // The clock the view's reports are timed by, moved by the test.
  std::chrono::steady_clock::time_point now{};
  std::unique_ptr<shell::win32::Web> web;
  std::unique_ptr<shell::win32::PageRecovery> recovery;
};

TEST_F(PageInView, WithoutTheRuntimeTheNoticeStaysUntilTheWindowIsOpenedAgain) {
  ShowWindow(window, SW_SHOW);
  web->create_view(window);
  EXPECT_EQ(web->state(), shell::win32::Web::State::notice);
  EXPECT_TRUE(notice_shown());
  const auto missing = notice_of(window);
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->find("WebView2 Runtime, which is not installed on this computer."), std::string::npos) << *missing;
  EXPECT_TRUE(notice_fits(window));

  // Installed meanwhile: activating the window alone tries nothing; the
  // tray's "Open" shows the window, which tries again.
  Installed user(HKEY_CURRENT_USER, 0, L"131.0.2903.70");
  Fake fake;
  SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(web->state(), State::notice);
  web->try_again();
  ASSERT_TRUE(page_shown());
  EXPECT_FALSE(notice_shown());
  fake.attach(shell::win32::runtime_library_in(user.folder));
  const auto log = fake.log();
  const auto data = shell::win32::web_view_data_dir(app.context().identifier);
  ASSERT_TRUE(data.has_value());
  EXPECT_TRUE(contains(log, "environment kind 0 data " + win::narrow(data->wstring()))) << joined(log);
  EXPECT_TRUE(contains(log, "controller window"));
  EXPECT_TRUE(contains(log, "background FF22262E"));
  EXPECT_TRUE(contains(log, "zoom control 0"));
  EXPECT_TRUE(contains(log, "host objects 0"));
  EXPECT_TRUE(contains(log, "filter https://vemlo-desktop.localhost/* 0"));
  EXPECT_TRUE(contains(log, "visible 1"));
  EXPECT_TRUE(contains(log, "document https://vemlo-desktop.localhost/index.html 200 door"));
  // The right-click menu is cut down through its event, not switched off.
  EXPECT_FALSE(contains(log, "default menus 0"));

  // A runtime that cannot start its environment leaves the notice again,
  // which says so rather than that none is installed.
  fake.fail_environment(TRUE);
  recovery.reset();
  web = std::make_unique<shell::win32::Web>(app, [](const std::string&) {});
  g_web = web.get();
  HWND other = CreateWindowExW(0, L"vemlo webview2 test", L"vemlo", WS_OVERLAPPEDWINDOW, 0, 0, 440, 720, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(other, SW_SHOW);
  web->create_view(other);
  EXPECT_TRUE(pump_until([this] { return web->state() == State::notice; }));
  EXPECT_TRUE(visible_child(other, L"Button", win::widen(shell::win32::kRuntimeButton)));
  const auto failed = notice_of(other);
  ASSERT_TRUE(failed.has_value());
  EXPECT_NE(failed->find("which is installed on this computer but did not start."), std::string::npos) << *failed;
  EXPECT_EQ(failed->find("not installed"), std::string::npos) << *failed;
  EXPECT_TRUE(notice_fits(other));
  fake.fail_environment(FALSE);
  g_web = nullptr;
  web.reset();
  DestroyWindow(other);
}

TEST_F(PageInView, ARuntimeOlderThanTheOldestSupportedGetsTheNoticeWithItsVersion) {
  Installed old(HKEY_CURRENT_USER, 0, L"98.0.1108.62");
  web->create_view(window);
  EXPECT_EQ(web->state(), State::notice);
  EXPECT_TRUE(runtime_button_up(window));
  const auto said = notice_of(window);
  ASSERT_TRUE(said.has_value());
  EXPECT_NE(said->find("The one on this computer, version 98.0.1108.62, is too old: vemlo Desktop needs version 99 "
                       "or newer."),
            std::string::npos)
      << *said;
  EXPECT_EQ(said->find("not installed"), std::string::npos) << *said;
  EXPECT_NE(said->find("Closing it quits vemlo Desktop."), std::string::npos) << *said;
  EXPECT_TRUE(notice_fits(window));
}

// The runtime answers nothing within the call that asks, only later from the
// loop, and a document-creation script reaches only the documents created
// after its completion: the page is loaded then, with its door, and its
// first call is answered.
TEST_F(PageInView, ThePagesFirstCallIsAnsweredUnderTheRuntimesTiming) {
  Installed user(HKEY_CURRENT_USER, 0, L"131.0.2903.70");
  web->create_view(window);
  EXPECT_EQ(web->state(), State::starting);
  Fake fake;
  fake.attach(shell::win32::runtime_library_in(user.folder));
  ASSERT_TRUE(page_shown());
  const auto log = fake.log();
  EXPECT_LT(first_starting(log, "add script "), first_starting(log, "script added")) << joined(log);
  EXPECT_LT(first_starting(log, "script added"), first_starting(log, "navigate "));
  EXPECT_TRUE(contains(log, "document https://vemlo-desktop.localhost/index.html 200 door"));
  EXPECT_TRUE(contains(log, "page calls state"));
  EXPECT_LT(first_starting(log, R"(post {"id":1,"value":{"version":)"), log.size());
}

class PageShown : public PageInView {
 protected:
  void SetUp() override {
    PageInView::SetUp();
    web->create_view(window);
    fake.attach(shell::win32::runtime_library_in(installed.folder));
    g_in_handler = fake.in_handler;
    ASSERT_TRUE(page_shown());
    (void)fake.log();
  }
  void TearDown() override {
    g_in_handler = nullptr;
    PageInView::TearDown();
  }
  Installed installed{HKEY_CURRENT_USER, 0, L"131.0.2903.70"};
  Fake fake;
};

TEST_F(PageShown, TheAssetsWithTypeAndPolicyAnythingElse404) {
  const std::string csp = shell::content_security_policy(app.context());
  for (const auto& asset : shell::kAssets) {
    const auto expected = shell::decompress(asset);
    ASSERT_TRUE(expected.has_value());
    std::vector<char> headers(8192), body(1 << 21);
    int size = static_cast<int>(body.size());
    const auto uri = L"https://vemlo-desktop.localhost" + win::widen(asset.path);
    EXPECT_EQ(fake.request(uri.c_str(), headers.data(), static_cast<int>(headers.size()), body.data(), &size), 200);
    // Compared whole, but not printed: the script is half a megabyte.
    EXPECT_EQ(size, static_cast<int>(expected->size())) << asset.path;
    EXPECT_TRUE(std::string(body.data(), static_cast<size_t>(size)) == *expected) << asset.path;
    EXPECT_EQ(std::string(headers.data()), "Content-Type: " + std::string(asset.mime) +
                                               "\r\nContent-Security-Policy: " + csp + "\r\nCache-Control: no-store");
  }
  EXPECT_NE(csp.find(shell::kRendererHashSource), std::string::npos);
  for (const wchar_t* uri : {L"https://vemlo-desktop.localhost/secret.json", L"https://vemlo-desktop.localhost/",
                             L"https://example.com/index.html"}) {
    std::vector<char> headers(256), body(256);
    int size = static_cast<int>(body.size());
    EXPECT_EQ(fake.request(uri, headers.data(), 256, body.data(), &size), 404);
    EXPECT_EQ(size, 0);
  }
  // Not even one the shell cannot read goes on to the network.
  fake.unreadable_requests(TRUE);
  std::vector<char> headers(256), body(256);
  int size = static_cast<int>(body.size());
  EXPECT_EQ(fake.request(L"https://vemlo-desktop.localhost/index.html", headers.data(), 256, body.data(), &size), 404);
  fake.unreadable_requests(FALSE);
}

TEST_F(PageShown, CallsAreAnsweredByIdAndChangesReachThePage) {
  const wchar_t* page = L"https://vemlo-desktop.localhost/index.html";
  fake.message(page, LR"({"id":1,"command":"state","args":{}})");
  auto log = fake.log();
  ASSERT_EQ(log.size(), 1u) << joined(log);
  EXPECT_TRUE(log[0].starts_with(R"(post {"id":1,"value":{"version":)")) << log[0];

  fake.message(page, LR"({"id":2,"command":"act","args":{"action":{"type":"set-paused","paused":true}}})");
  log = fake.log();
  EXPECT_TRUE(contains(log, R"(post {"event":"vemlo:changed","payload":null})")) << joined(log);
  EXPECT_TRUE(contains(log, R"(post {"id":2,"value":null})"));
  EXPECT_TRUE(app.shared()->lock()->prefs.paused);
  std::ifstream state(dir.path() / "data" / "state.json");
  std::stringstream text;
  text << state.rdbuf();
  EXPECT_NE(text.str().find(R"("paused":true)"), std::string::npos) << text.str();

  // Another document's messages are not answered, nor acted on.
  fake.message(L"https://example.com/",
               LR"({"id":3,"command":"act","args":{"action":{"type":"set-paused","paused":false}}})");
  EXPECT_TRUE(fake.log().empty());
  EXPECT_TRUE(app.shared()->lock()->prefs.paused);
}

TEST_F(PageShown, TheViewStaysOnThePageAndWebAddressesGoToTheBrowser) {
  EXPECT_EQ(fake.navigate(L"https://vemlo-desktop.localhost/index.html"), 0);
  for (const wchar_t* elsewhere : {L"https://example.com/", L"file:///C:/Users/me/dropped.html", L"about:blank",
                                   L"https://vemlo-desktop.localhost:8443/index.html"}) {
    EXPECT_EQ(fake.navigate(elsewhere), 1) << win::narrow(elsewhere);
  }
  EXPECT_EQ(fake.new_window(L"https://vemlo.app/day/2026-12-17"), 1);
  EXPECT_EQ(fake.new_window(L"file:///C:/Windows/System32/calc.exe"), 1);
  EXPECT_EQ(fake.new_window(L"https://vemlo-desktop.localhost/index.html"), 1);
  EXPECT_EQ(platform.opened, std::vector<std::string>{"https://vemlo.app/day/2026-12-17"});
}

// The runtime's handlers must not run the system's modal move loop.
TEST_F(PageShown, TheDragRegionMovesTheWindowAfterTheRuntimesHandlerReturned) {
  g_moves.clear();
  ASSERT_EQ(fake.message(L"https://vemlo-desktop.localhost/index.html",
                         LR"({"id":5,"command":"plugin:window|start_dragging","args":{}})"),
            0);
  settle();
  EXPECT_EQ(g_moves, std::vector<bool>{false});
  EXPECT_TRUE(contains(fake.log(), R"(post {"id":5,"value":null})"));
}

// ---- answers only to the document that asked --------------------------------

// Each document numbers its calls from 1, and the view posts to whatever
// document it shows: an answer that comes after a reload must not reach the
// new document, which may be waiting for its own call of that number.
TEST_F(PageShown, AnAnswerReachesOnlyTheDocumentThatAskedAndIsDroppedAfterAReload) {
  const wchar_t* page = L"https://vemlo-desktop.localhost/index.html";
  hold_calls = true;
  ASSERT_EQ(fake.message(page, LR"({"id":2,"command":"act","args":{"action":{"type":"set-paused","paused":true}}})"),
            0);
  ASSERT_EQ(fake.reload(), 0);
  settle();
  auto log = fake.log();
  EXPECT_TRUE(contains(log, "document https://vemlo-desktop.localhost/index.html 200 door")) << joined(log);
  EXPECT_TRUE(contains(log, "page calls state"));
  EXPECT_EQ(count_starting(log, "post "), 0);

  // The old document's call is done after the new one asked its first.
  hold_calls = false;
  run_held_calls();
  settle();
  log = fake.log();
  EXPECT_FALSE(contains(log, R"(post {"id":2,"value":null})")) << joined(log);
  EXPECT_LT(first_starting(log, R"(post {"id":1,"value":{"version":)"), log.size()) << joined(log);
  // What it did is done, and the new document hears of the change.
  EXPECT_TRUE(app.shared()->lock()->prefs.paused);
  EXPECT_TRUE(contains(log, R"(post {"event":"vemlo:changed","payload":null})"));

  // The new document's own call 2 gets its own answer.
  ASSERT_EQ(fake.message(page, LR"({"id":2,"command":"state","args":{}})"), 0);
  log = fake.log();
  ASSERT_EQ(log.size(), 1u) << joined(log);
  EXPECT_TRUE(log[0].starts_with(R"(post {"id":2,"value":{"version":)")) << log[0];
}

// A navigation that starts and never commits (cancelled elsewhere, failed,
// a download) leaves the document that asked: its call is answered.
TEST_F(PageShown, ACallIsAnsweredThoughANavigationStartedAndCameToNothing) {
  const wchar_t* page = L"https://vemlo-desktop.localhost/index.html";
  hold_calls = true;
  ASSERT_EQ(fake.message(page, LR"({"id":2,"command":"state","args":{}})"), 0);
  // The page's own address, which the shell lets through, and one it stops.
  ASSERT_EQ(fake.navigate(page), 0);
  ASSERT_EQ(fake.navigate(L"https://example.com/"), 1);
  hold_calls = false;
  run_held_calls();
  settle();
  const auto log = fake.log();
  EXPECT_LT(first_starting(log, R"(post {"id":2,"value":{"version":)"), log.size()) << joined(log);
  platform.emit("vemlo:changed", "null");
  EXPECT_TRUE(contains(fake.log(), R"(post {"event":"vemlo:changed","payload":null})"));
}

// ---- the right-click menu ---------------------------------------------------

TEST_F(PageShown, ARightClickOffersOnlyWhatActsOnText) {
  struct Case {
    const char* where;
    const wchar_t* offered_by_the_view;
    const char* offered;
  };
  for (const auto& [where, items, offered] : {
           Case{"the page", L"back|forward|reload|separator|saveAs|print|separator|inspectElement", ""},
           Case{"a selection", L"copy|separator|print|separator|inspectElement", "copy"},
           Case{"a text field",
                L"emoji|separator|undo|redo|separator|cut|copy|paste|pasteAndMatchStyle|selectAll|separator|"
                L"inspectElement",
                "cut|copy|paste"},
           Case{"a link", L"openLinkInNewWindow|copyLinkLocation|separator|inspectElement", ""},
           Case{"an image", L"saveImageAs|copyImage|copyImageLocation|separator|inspectElement", ""},
       }) {
    EXPECT_EQ(fake.context_menu(items), std::optional<std::string>(offered)) << where;
  }
  EXPECT_FALSE(contains(fake.log(), "menu objects held"));
}

// ---- letting the view go while the window is minimized -----------------------

constexpr const wchar_t* kPage = L"https://vemlo-desktop.localhost/index.html";
constexpr const char* kNothingHeld =
    "environment 0 controller 0 view 0 settings 0 request 0 response 0 handlers kept 0";

class PageResting : public PageShown {
 protected:
  // Short, so a test waits a moment rather than half a minute; the rule is
  // the same whatever the delay.
  PageResting() { release_delay = 50ms; }

  // What minimizing and restoring tell the window, without mapping it:
  // under Wine without a window manager every unmap of a shown window costs
  // two seconds. One test goes through the real calls.
  void minimize() { SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0); }
  void restore() { SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(440, 720)); }
  void rest() {
    minimize();
    wait_for_rest();
  }
  void wait_for_rest() {
    ASSERT_TRUE(pump_until([this] { return web->state() == State::resting; }));
  }
  // The page answers a call, and an action it asks for is saved and
  // announced to it.
  void expect_page_answers(bool paused) {
    ASSERT_EQ(fake.message(kPage, LR"({"id":1,"command":"state","args":{}})"), 0);
    auto log = fake.log();
    ASSERT_EQ(log.size(), 1u) << joined(log);
    EXPECT_TRUE(log[0].starts_with(R"(post {"id":1,"value":{"version":)")) << log[0];
    const std::wstring act = LR"({"id":2,"command":"act","args":{"action":{"type":"set-paused","paused":)" +
                             std::wstring(paused ? L"true" : L"false") + L"}}}";
    ASSERT_EQ(fake.message(kPage, act.c_str()), 0);
    log = fake.log();
    EXPECT_TRUE(contains(log, R"(post {"event":"vemlo:changed","payload":null})")) << joined(log);
    EXPECT_TRUE(contains(log, R"(post {"id":2,"value":null})"));
    std::ifstream state(dir.path() / "data" / "state.json");
    std::stringstream text;
    text << state.rdbuf();
    EXPECT_NE(text.str().find(std::string(R"("paused":)") + (paused ? "true" : "false")), std::string::npos)
        << text.str();
  }
};

TEST_F(PageResting, MinimizedForLessThanTheDelayTheViewStays) {
  minimize();
  // Shown again before the window's timer could fire; then long past it.
  restore();
  pump_for(4 * release_delay);
  EXPECT_EQ(web->state(), State::page);
  const auto log = fake.log();
  EXPECT_FALSE(contains(log, "close")) << joined(log);
  EXPECT_EQ(count_starting(log, "environment"), 0) << joined(log);
  expect_page_answers(true);
}

TEST_F(PageResting, MinimizedPastTheDelayEverythingGoesAndShowingBuildsItAgain) {
  ShowWindow(window, SW_SHOWMINNOACTIVE);
  wait_for_rest();
  auto log = fake.log();
  EXPECT_TRUE(contains(log, "close")) << joined(log);
  EXPECT_TRUE(contains(log, "view gone"));
  EXPECT_TRUE(contains(log, "controller gone"));
  EXPECT_TRUE(contains(log, "environment gone"));
  EXPECT_EQ(fake.counts(), kNothingHeld);
  // No page to answer or to tell of changes; at rest it stays so.
  EXPECT_EQ(fake.message(kPage, LR"({"id":1,"command":"state","args":{}})"), -1);
  platform.emit("vemlo:changed", "null");
  pump_for(4 * release_delay);
  EXPECT_TRUE(fake.log().empty());

  ShowWindow(window, SW_RESTORE);
  ASSERT_TRUE(page_shown());
  EXPECT_FALSE(notice_shown());
  log = fake.log();
  EXPECT_EQ(count_starting(log, "environment kind"), 1) << joined(log);
  EXPECT_EQ(count_starting(log, "controller window"), 1);
  EXPECT_EQ(count_starting(log, "add script "), 1);
  EXPECT_EQ(count_starting(log, "made while"), 0);
  EXPECT_TRUE(contains(log, "document https://vemlo-desktop.localhost/index.html 200 door"));
  std::vector<char> headers(8192), body(1 << 21);
  int size = static_cast<int>(body.size());
  EXPECT_EQ(fake.request(kPage, headers.data(), static_cast<int>(headers.size()), body.data(), &size), 200);
  EXPECT_GT(size, 0);
  expect_page_answers(true);

  // And again: each round lets go of what it built.
  rest();
  EXPECT_TRUE(contains(fake.log(), "environment gone"));
  EXPECT_EQ(fake.counts(), kNothingHeld);
  restore();
  ASSERT_TRUE(page_shown());
  (void)fake.log();
  expect_page_answers(false);
}

// The page keeps where the user was in its address; the view built after a
// rest opens there, and only ever on the page's own origin.
TEST_F(PageResting, ShownAgainThePageOpensWhereItWas) {
  struct Source {
    Fake& fake;
    ~Source() { fake.set_source(L""); }
  } source{fake};
  const std::vector<std::pair<std::wstring, std::string>> rounds = {
      {std::wstring(kPage) + L"#tab=settings&day=-1",
       "navigate https://vemlo-desktop.localhost/index.html#tab=settings&day=-1"},
      {std::wstring(kPage) + L"#beta=1", "navigate https://vemlo-desktop.localhost/index.html#beta=1"},
      {L"https://example.com/index.html#tab=settings", "navigate https://vemlo-desktop.localhost/index.html"},
      {L"about:blank", "navigate https://vemlo-desktop.localhost/index.html"},
  };
  for (const auto& [at, navigated] : rounds) {
    fake.set_source(at.c_str());
    rest();
    (void)fake.log();
    restore();
    ASSERT_TRUE(page_shown());
    const auto log = fake.log();
    EXPECT_EQ(count_starting(log, "navigate "), 1) << joined(log);
    EXPECT_TRUE(contains(log, navigated)) << joined(log);
  }
}

TEST_F(PageResting, AViewStillBeingMadeIsNeitherMadeTwiceNorKept) {
  rest();
  (void)fake.log();
  fake.hold_controller(TRUE);
  restore();
  EXPECT_EQ(web->state(), State::starting);
  // Minimized briefly while it is being made: the same making goes on.
  minimize();
  restore();
  pump_for(4 * release_delay);
  EXPECT_EQ(web->state(), State::starting);
  ASSERT_EQ(fake.finish_controller(), 1);
  ASSERT_TRUE(page_shown());
  auto log = fake.log();
  EXPECT_EQ(count_starting(log, "environment kind"), 1) << joined(log);
  EXPECT_EQ(count_starting(log, "controller window"), 1);
  EXPECT_EQ(count_starting(log, "navigate "), 1);
  EXPECT_EQ(count_starting(log, "controller asked for twice"), 0);

  // Minimized past the delay while the next one is being made: what the
  // runtime hands over afterwards is closed at once and nothing is held.
  rest();
  restore();
  EXPECT_EQ(web->state(), State::starting);
  rest();
  (void)fake.log();
  ASSERT_EQ(fake.finish_controller(), 1);
  settle();
  log = fake.log();
  EXPECT_TRUE(contains(log, "close")) << joined(log);
  EXPECT_TRUE(contains(log, "controller gone"));
  EXPECT_EQ(count_starting(log, "navigate "), 0);
  EXPECT_EQ(fake.counts(), kNothingHeld);
  EXPECT_EQ(web->state(), State::resting);

  fake.hold_controller(FALSE);
  restore();
  ASSERT_TRUE(page_shown());
  (void)fake.log();
  expect_page_answers(true);
}

// A runtime before the right-click menu's event (99 and 100) shows no menu
// at all rather than a browser's.
TEST_F(PageResting, ARuntimeWithoutTheMenusEventShowsNoMenu) {
  struct Old {
    Fake& fake;
    ~Old() { fake.old_runtime(FALSE); }
  } old{fake};
  fake.old_runtime(TRUE);
  rest();
  restore();
  ASSERT_TRUE(page_shown());
  EXPECT_TRUE(contains(fake.log(), "default menus 0"));
  EXPECT_EQ(fake.context_menu(L"back|forward|reload|saveAs|print"), std::nullopt);
  expect_page_answers(true);
}

// ---- the page lost with a process of the runtime ------------------------------

class PageLost : public PageResting {
 protected:
  // The page is lost with the runtime's process of `kind`, which takes the
  // document: until a new one is there, nothing is posted to the view.
  void lose(int kind) {
    ASSERT_EQ(fake.process_failed(kind), 0);
    platform.emit("vemlo:changed", "null");
    EXPECT_EQ(count_starting(fake.log(), "post"), 0);
  }
  // The page, lost that way, is back at `address` and answers; events
  // meanwhile went nowhere, not to a view with no document. What the runtime
  // was asked on the way is kept in `seen`.
  void expect_back(const std::string& address = "https://vemlo-desktop.localhost/index.html") {
    ASSERT_TRUE(page_shown());
    seen = fake.log();
    EXPECT_EQ(count_starting(seen, "post without document"), 0) << joined(seen);
    EXPECT_TRUE(contains(seen, "document " + address + " 200 door")) << joined(seen);
    EXPECT_LT(first_starting(seen, R"(post {"id":1,"value":{"version":)"), seen.size()) << joined(seen);
    expect_page_answers(paused = !paused);
  }
  bool paused = false;
  std::vector<std::string> seen;
};

TEST_F(PageLost, TheRenderProcessLostTheSameViewLoadsThePageAgainWhereItWas) {
  struct Source {
    Fake& fake;
    ~Source() { fake.set_source(L""); }
  } source{fake};
  fake.set_source((std::wstring(kPage) + L"#tab=settings").c_str());
  lose(wv2_kind::kRenderProcessExited);
  expect_back("https://vemlo-desktop.localhost/index.html#tab=settings");
  EXPECT_TRUE(contains(seen, "error page")) << joined(seen);
  EXPECT_EQ(count_starting(seen, "navigate "), 1);
  EXPECT_EQ(count_starting(seen, "environment kind"), 0);
  EXPECT_EQ(count_starting(seen, "close"), 0);
}

TEST_F(PageLost, TheBrowserProcessLostEverythingIsBuiltAnew) {
  lose(wv2_kind::kBrowserProcessExited);
  expect_back();
  EXPECT_TRUE(contains(seen, "environment gone")) << joined(seen);
  EXPECT_EQ(count_starting(seen, "environment kind"), 1);
  EXPECT_EQ(count_starting(seen, "controller window"), 1);
  EXPECT_EQ(count_starting(seen, "made while"), 0);
}

// Reported every few seconds while it lasts: the first report is waited
// out, the next one builds the page anew.
TEST_F(PageLost, AnUnresponsivePageIsBuiltAnewWhenItStaysSo) {
  ASSERT_EQ(fake.process_failed(wv2_kind::kRenderProcessUnresponsive), 0);
  settle();
  auto log = fake.log();
  EXPECT_EQ(count_starting(log, "close"), 0) << joined(log);
  EXPECT_EQ(count_starting(log, "navigate "), 0);
  platform.emit("vemlo:changed", "null");
  EXPECT_TRUE(contains(fake.log(), R"(post {"event":"vemlo:changed","payload":null})"));

  ASSERT_EQ(fake.process_failed(wv2_kind::kRenderProcessUnresponsive), 0);
  expect_back();
  EXPECT_TRUE(contains(seen, "close")) << joined(seen);
  EXPECT_EQ(count_starting(seen, "environment kind"), 1);
}

// Only a report that follows the last one soon, with no sign of life from
// the view between them, counts as still stuck: the page stays one document
// for hours, and a short hang now and another much later are two.
TEST_F(PageLost, OnlyReportsInQuickSuccessionWithoutASignOfLifeRebuildThePage) {
  using namespace std::chrono_literals;
  constexpr auto within = shell::win32::kStillStuckWithin;
  // Each step: a report ("report"), the page's message ("message"), or the
  // clock moved on by `wait`.
  struct Step {
    const char* what;
    std::chrono::milliseconds wait{};
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool rebuilt;
  };
  const std::vector<Case> cases = {
      {"hours apart", {{"report"}, {"wait", 5h}, {"report"}}, false},
      {"just past the span", {{"report"}, {"wait", within + 1ms}, {"report"}}, false},
      {"a message between", {{"report"}, {"wait", 1s}, {"message"}, {"wait", 1s}, {"report"}}, false},
      {"at the span's end", {{"report"}, {"wait", within}, {"report"}}, true},
      // The span counts from the last report, not from the first.
      {"a third soon after the second",
       {{"report"}, {"wait", within + 1ms}, {"report"}, {"wait", 1s}, {"report"}},
       true},
      {"a message before, not between", {{"message"}, {"report"}, {"wait", 1s}, {"report"}}, true},
  };
  for (const auto& c : cases) {
    // A fresh start: the last case's reports long past.
    now += 24h;
    for (const Step& step : c.steps) {
      const std::string_view what = step.what;
      if (what == "report") {
        ASSERT_EQ(fake.process_failed(wv2_kind::kRenderProcessUnresponsive), 0) << c.name;
      } else if (what == "message") {
        ASSERT_EQ(fake.message(kPage, LR"({"id":1,"command":"state","args":{}})"), 0) << c.name;
      } else {
        now += step.wait;
      }
    }
    if (c.rebuilt) {
      expect_back();
      EXPECT_TRUE(contains(seen, "close")) << c.name << "\n" << joined(seen);
      continue;
    }
    settle();
    const auto log = fake.log();
    EXPECT_EQ(count_starting(log, "close"), 0) << c.name << "\n" << joined(log);
    EXPECT_EQ(count_starting(log, "navigate "), 0) << c.name;
    EXPECT_EQ(web->state(), State::page) << c.name;
  }
}

TEST_F(PageLost, OtherProcessesLostLeaveThePageAlone) {
  // A frame's own render process, the utility, sandbox helper, GPU and
  // plugin processes, and an unknown one.
  for (int kind : {3, 4, 5, 6, 7, 8, 9}) {
    ASSERT_EQ(fake.process_failed(kind), 0) << kind;
    settle();
    const auto log = fake.log();
    EXPECT_EQ(count_starting(log, "close"), 0) << kind << "\n" << joined(log);
    EXPECT_EQ(count_starting(log, "navigate "), 0) << kind;
    EXPECT_EQ(count_starting(log, "environment kind"), 0) << kind;
    EXPECT_EQ(web->state(), State::page) << kind;
    platform.emit("vemlo:changed", "null");
    EXPECT_TRUE(contains(fake.log(), R"(post {"event":"vemlo:changed","payload":null})")) << kind;
  }
  expect_page_answers(true);
}

// A page lost again and again is left alone, and the window says so; shown
// again, the window tries once more: that try is one, and a loss soon after
// leaves the page alone again at once.
TEST_F(PageLost, LostTooOftenThePageIsLeftAloneUntilTheWindowIsShownAgain) {
  for (int round = 0; round < shell::kPageRestartLimit.restarts; ++round) {
    lose(round % 2 ? wv2_kind::kBrowserProcessExited : wv2_kind::kRenderProcessExited);
    expect_back();
  }
  lose(wv2_kind::kRenderProcessExited);
  settle();
  EXPECT_EQ(web->state(), State::notice);
  EXPECT_EQ(notice_of(window), shell::win32::page_lost_notice());
  EXPECT_FALSE(runtime_button_up(window));
  EXPECT_TRUE(notice_fits(window));
  auto log = fake.log();
  EXPECT_EQ(count_starting(log, "navigate "), 0) << joined(log);
  EXPECT_EQ(count_starting(log, "environment kind"), 0);
  EXPECT_EQ(fake.counts(), kNothingHeld);
  platform.emit("vemlo:changed", "null");
  pump_for(4 * release_delay);
  EXPECT_TRUE(fake.log().empty());

  // Activating the window (a click on it, a switch between windows) tries
  // nothing; the tray's "Open" shows it, which tries once more.
  SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  settle();
  EXPECT_EQ(web->state(), State::notice);
  EXPECT_TRUE(fake.log().empty());
  web->try_again();
  expect_back();
  EXPECT_EQ(notice_of(window), std::nullopt);
  lose(wv2_kind::kRenderProcessExited);
  settle();
  EXPECT_EQ(web->state(), State::notice);
  EXPECT_EQ(notice_of(window), shell::win32::page_lost_notice());

  // Back from the taskbar after a rest, as on Linux, it tries once more too.
  minimize();
  pump_for(4 * release_delay);
  EXPECT_EQ(web->state(), State::notice);
  restore();
  expect_back();
}

class NoticeResting : public PageInView {
 protected:
  NoticeResting() { release_delay = 50ms; }
};

TEST_F(NoticeResting, WithoutTheRuntimeTheNoticeOutlastsTheDelayAndTriesAgainWhenShown) {
  web->create_view(window);
  ASSERT_EQ(web->state(), State::notice);
  // The window is not mapped (see PageResting): the notice's own flag.
  const auto notice_up = [this] { return runtime_button_up(window); };
  ASSERT_TRUE(notice_up());
  SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
  pump_for(4 * release_delay);
  EXPECT_EQ(web->state(), State::notice);
  SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(440, 720));
  EXPECT_EQ(web->state(), State::notice);
  EXPECT_TRUE(notice_up());

  // Installed meanwhile: activating the window finds nothing, coming back
  // from the next rest finds it.
  Installed user(HKEY_CURRENT_USER, 0, L"131.0.2903.70");
  SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(web->state(), State::notice);
  SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
  pump_for(4 * release_delay);
  SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(440, 720));
  EXPECT_TRUE(page_shown());
  EXPECT_FALSE(notice_up());
}

}  // namespace
