// The sampler against a running desktop (Wine under Xvfb in CI): windows of
// this process and of copies of a small window program named like the
// applications the observer must recognise, synthetic input for the idle
// time, and the system's own UI Automation where it exists. Every window and
// process made here is ended here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "observe/platform.hpp"
#include "observe/windows/foreground.hpp"
#include "observe/windows/sampler.hpp"
#include "win/wide.hpp"

namespace {

namespace observer = observe::windows;
namespace uia = observe::windows::uia;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where the test's own process sits: this file name, lower-cased, is what
// the observer must report for the test's windows.
constexpr const char* kOwnExe = "observe-windows-test.exe";
constexpr const char* kOwnApp = "observe-windows-test";
// Reads of the real consent store would depend on the machine.
constexpr const wchar_t* kNoConsentStore = L"Software\\vemlo-observer-tests\\no-such-store";

void pump_messages(std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  } while (Clock::now() < until);
}

// Samples until `done` holds for the sample (at most 60 s: Wine on a loaded
// machine is slow to bring a window forward); the last sample.
observe::Observation sample_until(observe::Sampler& sampler,
                                  const std::function<bool(const observe::Observation&)>& done) {
  const auto deadline = Clock::now() + 60s;
  observe::Observation obs = sampler.sample();
  while (!done(obs) && Clock::now() < deadline) {
    pump_messages(100ms);
    obs = sampler.sample();
  }
  return obs;
}

HRESULT probe_system_automation() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  uia::IUIAutomation* automation = nullptr;
  const HRESULT hr = CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::IID_IUIAutomation,
                                      reinterpret_cast<void**>(&automation));
  if (automation) automation->Release();
  return hr;
}

std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

observer::SamplerOptions options(observer::AutomationFactory create = observer::create_system_automation) {
  return {HKEY_CURRENT_USER, kNoConsentStore, std::move(create)};
}

// A top-level window of this process, brought to the front.
class OwnWindow {
 public:
  explicit OwnWindow(const std::wstring& title) {
    static const ATOM window_class = [] {
      WNDCLASSW c{};
      c.lpfnWndProc = DefWindowProcW;
      c.hInstance = GetModuleHandleW(nullptr);
      c.lpszClassName = L"VemloObserverTestWindow";
      return RegisterClassW(&c);
    }();
    window_ = CreateWindowExW(0, MAKEINTATOM(window_class), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                              400, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    SetForegroundWindow(window_);
    pump_messages(50ms);
  }
  ~OwnWindow() {
    if (window_) DestroyWindow(window_);
    pump_messages(20ms);
  }
  OwnWindow(const OwnWindow&) = delete;
  OwnWindow& operator=(const OwnWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// A copy of the test window program, run under `file_name` from a folder of
// its own, showing `title` with `address` in its Edit control.
class ChildWindow {
 public:
  ChildWindow(const std::wstring& file_name, const std::wstring& title, const std::wstring& address) {
    static int serial = 0;
    std::wstring temp(MAX_PATH + 1, L'\0');
    temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    folder_ = temp + L"vemlo-observer-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
    CreateDirectoryW(folder_.c_str(), nullptr);
    path_ = folder_ + L"\\" + file_name;
    if (!CopyFileW(helper_path().c_str(), path_.c_str(), FALSE)) return;
    std::wstring command = L"\"" + path_ + L"\" \"" + title + L"\" \"" + address + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(path_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process_)) {
      started_ = true;
    }
  }
  ~ChildWindow() {
    if (started_) {
      TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, 5000);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    DeleteFileW(path_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;
  bool started() const { return started_; }

 private:
  static std::wstring helper_path() {
    std::wstring own(2048, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    return own.substr(0, own.find_last_of(L"\\/") + 1) + L"vemlo_test_window.exe";
  }
  std::wstring folder_, path_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(Foreground, TitleExeAndAppOfThisProcessesWindow) {
  OwnWindow window(L"first");
  ASSERT_NE(window.get(), nullptr);
  auto sampler = observer::make_sampler(options());
  struct Case {
    std::wstring title;
    std::string want;
  };
  const Case cases[] = {
      {L"Plain title", "Plain title"},
      {L"  padded\tas set  ", "  padded\tas set  "},  // not trimmed
      {L"T\u00e9st \u2713 \xD83D\xDE00", "T\u00e9st \u2713 \U0001F600"},
      {L"half \xD800 pair", "half \uFFFD pair"},
      {std::wstring(600, L'x'), std::string(511, 'x')},  // the 512-unit buffer keeps 511
  };
  for (const auto& c : cases) {
    SetWindowTextW(window.get(), c.title.c_str());
    const auto obs = sample_until(*sampler, [&](const observe::Observation& o) { return o.title == c.want; });
    EXPECT_EQ(obs.title, c.want);
    EXPECT_EQ(obs.exe, kOwnExe);
    EXPECT_EQ(obs.app, kOwnApp);
    EXPECT_EQ(obs.browser, std::nullopt);
    EXPECT_EQ(obs.url, std::nullopt);
    EXPECT_EQ(obs.page_title, std::nullopt);
    EXPECT_TRUE(obs.can_read_titles);
  }
  EXPECT_EQ(observer::window_title(window.get()), std::string(511, 'x'));
}

TEST(Foreground, AnUntitledWindowHasNoTitleButItsProgram) {
  OwnWindow window(L"");
  ASSERT_NE(window.get(), nullptr);
  auto sampler = observer::make_sampler(options());
  const auto obs = sample_until(*sampler, [](const observe::Observation& o) { return o.exe == kOwnExe; });
  EXPECT_EQ(obs.exe, kOwnExe);
  EXPECT_EQ(obs.title, std::nullopt);
  EXPECT_EQ(observer::window_title(window.get()), std::nullopt);
}

TEST(Foreground, WindowsOfOtherProgramsAreNamedByTheirExecutable) {
  struct Case {
    std::wstring file, title;
    std::string exe, app;
    std::optional<BrowserAccess> browser;
    std::optional<std::string> page_title;
  };
  const Case cases[] = {
      {L"msedge.exe", L"Inbox and 3 more pages - Personal - Microsoft Edge", "msedge.exe", "msedge",
       BrowserAccess::granted, "Inbox"},
      {L"chrome.exe", L"Pull requests - Google Chrome", "chrome.exe", "chrome", BrowserAccess::granted,
       "Pull requests"},
      {L"Notepad.EXE", L"notes - Google Chrome", "notepad.exe", "notepad", std::nullopt, std::nullopt},
      {L"Setup.EXE.exe", L"Installer", "setup.exe.exe", "setup", std::nullopt, std::nullopt},
      {L"\u00c9diteur.exe", L"Doc", "\u00e9diteur.exe", "\u00e9diteur", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    int creations = 0;
    auto sampler = observer::make_sampler(options([&](uia::IUIAutomation** out) {
      ++creations;
      *out = nullptr;
      return REGDB_E_CLASSNOTREG;
    }));
    ChildWindow child(c.file, c.title, L"https://example.com/page");
    ASSERT_TRUE(child.started()) << c.exe;
    auto obs = sample_until(*sampler, [&](const observe::Observation& o) { return o.exe == c.exe; });
    obs = sampler->sample();  // a second browser sample: creation is not tried again
    EXPECT_EQ(obs.exe, c.exe);
    EXPECT_EQ(obs.app, c.app) << c.exe;
    EXPECT_EQ(obs.title, win::narrow(c.title)) << c.exe;
    EXPECT_EQ(obs.browser, c.browser) << c.exe;
    EXPECT_EQ(obs.page_title, c.page_title) << c.exe;
    EXPECT_EQ(obs.url, std::nullopt) << c.exe;
    EXPECT_EQ(creations, c.browser ? 1 : 0) << c.exe;
  }
}

TEST(FrameHost, OnlyTheSystemsFrameHostIsOne) {
  struct Case {
    const char* image;
    bool frame_host;
  };
  const Case cases[] = {
      {"C:\\Windows\\System32\\ApplicationFrameHost.exe", true},
      {"c:/windows/system32/applicationframehost.EXE", true},
      {"ApplicationFrameHost.exe", true},
      {"C:\\Apps\\NotApplicationFrameHost.exe", false},
      {"C:\\Apps\\ApplicationFrameHost.exe.exe", false},
      {"C:\\Windows\\explorer.exe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(observer::is_frame_host(c.image), c.frame_host) << c.image;
}

// A store app's frame: a top-level window of one process holding the app's
// core window, a child window of another.
TEST(FrameHost, TheHostedWindowsProcessIsTheProgram) {
  auto sampler = observer::make_sampler(options());
  ChildWindow frame(L"ApplicationFrameHost.exe", L"Calculator", L"");
  ASSERT_TRUE(frame.started());
  auto obs = sample_until(*sampler, [](const observe::Observation& o) { return o.exe == "applicationframehost.exe"; });
  // The app not yet (or no longer) inside: the frame host it is.
  EXPECT_EQ(obs.exe, "applicationframehost.exe");
  const HWND frame_window = FindWindowW(L"VemloTestWindow", L"Calculator");
  ASSERT_NE(frame_window, nullptr);
  DWORD frame_process = 0;
  GetWindowThreadProcessId(frame_window, &frame_process);
  EXPECT_EQ(observer::hosted_process(frame_window, frame_process), 0u);  // its own Edit is no app

  const HWND core = CreateWindowExW(0, L"STATIC", L"core", WS_CHILD | WS_VISIBLE, 0, 40, 100, 50, frame_window, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(observer::hosted_process(frame_window, frame_process), GetCurrentProcessId());
  obs = sample_until(*sampler, [](const observe::Observation& o) { return o.exe == kOwnExe; });
  EXPECT_EQ(obs.exe, kOwnExe);
  EXPECT_EQ(obs.app, kOwnApp);
  EXPECT_EQ(obs.title, "Calculator");  // the frame's own title
  DestroyWindow(core);
}

TEST(Foreground, WithoutSystemAutomationABrowserHasNoAddressAndCreationIsNotRetried) {
  const HRESULT probe = probe_system_automation();
  if (SUCCEEDED(probe)) GTEST_SKIP() << "UI Automation is available here; the address-bar test covers this system";
  int creations = 0;
  HRESULT first_result = S_OK;
  auto sampler = observer::make_sampler(options([&](uia::IUIAutomation** out) {
    ++creations;
    first_result = observer::create_system_automation(out);
    return first_result;
  }));
  ChildWindow first(L"chrome.exe", L"One - Google Chrome", L"https://example.com/one");
  ASSERT_TRUE(first.started());
  auto obs = sample_until(*sampler, [](const observe::Observation& o) { return o.exe == "chrome.exe"; });
  EXPECT_EQ(obs.exe, "chrome.exe");
  EXPECT_EQ(obs.browser, BrowserAccess::granted);
  EXPECT_EQ(obs.page_title, "One");
  EXPECT_EQ(obs.url, std::nullopt);
  ChildWindow second(L"firefox.exe", L"Two \u2014 Mozilla Firefox", L"https://example.org/two");
  ASSERT_TRUE(second.started());
  obs = sample_until(*sampler, [](const observe::Observation& o) { return o.exe == "firefox.exe"; });
  EXPECT_EQ(obs.page_title, "Two");
  EXPECT_EQ(obs.url, std::nullopt);
  EXPECT_EQ(creations, 1);
  EXPECT_EQ(first_result, probe) << hex(first_result);
}

TEST(Foreground, ReadsTheAddressBarOfABrowser) {
  const HRESULT probe = probe_system_automation();
  if (FAILED(probe)) {
    GTEST_SKIP() << "UI Automation cannot be created here (CoCreateInstance of CUIAutomation: " << hex(probe)
                 << (probe == REGDB_E_CLASSNOTREG ? ", class not registered" : "")
                 << "); the address bar cannot be read";
  }
  auto sampler = observer::make_sampler(options());
  ChildWindow child(L"chrome.exe", L"Pull requests - Google Chrome", L"https://example.com/pulls");
  ASSERT_TRUE(child.started());
  const auto obs = sample_until(*sampler, [](const observe::Observation& o) { return o.url.has_value(); });
  EXPECT_EQ(obs.exe, "chrome.exe");
  EXPECT_EQ(obs.url, "https://example.com/pulls");
}

TEST(Idle, InputResetsTheIdleTimeWhichThenGrows) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = 1;
  input.mi.dy = 1;
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
  pump_messages(20ms);
  const double fresh = observer::read_idle_seconds();
  EXPECT_GE(fresh, 0.0);
  EXPECT_LT(fresh, 5.0);
  Sleep(1200);
  const double later = observer::read_idle_seconds();
  EXPECT_GE(later, fresh + 1.0);
  auto sampler = observer::make_sampler(options());
  EXPECT_GE(sampler->sample().idle_seconds, later);
}

TEST(PlatformLoop, RunsTheWindowsSamplerUntilStopped) {
  OwnWindow window(L"loop window");
  ASSERT_NE(window.get(), nullptr);
  std::stop_source stop;
  std::vector<observe::Observation> seen;
  observe::run_platform(
      [&](observe::Observation& obs) {
        seen.push_back(obs);
        if (seen.size() == 2) stop.request_stop();
      },
      stop.get_token());
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& obs : seen) EXPECT_TRUE(obs.can_read_titles);
  EXPECT_EQ(seen.back().exe, kOwnExe);
}

}  // namespace
