#include "shell/win32/run.hpp"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "shell/assembly.hpp"
#include "shell/startup.hpp"
#include "shell/tray.hpp"
#include "shell/win32/platform.hpp"
#include "shell/win32/dialogs.hpp"
#include "shell/win32/folders.hpp"
#include "shell/win32/main_loop.hpp"
#include "shell/win32/page_recovery.hpp"
#include "shell/win32/proxies.hpp"
#include "win/handle.hpp"
#include "win/memory.hpp"
#include "win/wide.hpp"

namespace shell {

namespace {

// Marks a second start's hand-over among WM_COPYDATA messages ("vmlo").
constexpr ULONG_PTR kHandOver = 0x766D6C6F;
// Marks the uninstall step's request to quit ("vmlq").
constexpr ULONG_PTR kQuitRequest = 0x766D6C71;
// How long a second start looks for the first one's window, which may still
// be starting; and how long the uninstall step gives a running instance to
// be found, to quit and to end, all told.
constexpr DWORD kHandOverWaitMs = 10'000;
constexpr DWORD kHandOverStepMs = 100;

// Everything the running program holds; lives until the process ends.
struct Program {
  std::unique_ptr<win32::Win32Platform> platform;
  win32::Win32Dialogs dialogs;
  std::unique_ptr<Assembly> assembly;
  std::unique_ptr<win32::Web> web;
  std::unique_ptr<win32::PageRecovery> recovery;
  std::unique_ptr<win32::MainWindow> window;
};

std::vector<std::string> command_line() {
  int argc = 0;
  const win::LocalMemory<wchar_t*> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  std::vector<std::string> args;
  if (!argv) return args;
  for (int i = 0; i < argc; ++i) args.push_back(win::narrow(argv.get()[i]));
  return args;
}

// The session's one instance holds this mutex until it ends.
std::wstring instance_mutex_name(const std::string& identifier) { return L"Local\\" + win::widen(identifier); }

// The running instance's hidden window, looked for until `deadline`: the
// instance may still be starting.
HWND instance_window(const std::string& identifier, ULONGLONG deadline) {
  const std::wstring window_class = win32::message_window_class(identifier);
  for (;;) {
    if (HWND window = FindWindowW(window_class.c_str(), nullptr)) return window;
    if (GetTickCount64() >= deadline) return nullptr;
    Sleep(kHandOverStepMs);
  }
}

// True once the window has taken the message.
bool send_copy(HWND window, ULONG_PTR kind, std::string payload) {
  COPYDATASTRUCT data{kind, static_cast<DWORD>(payload.size()), payload.data()};
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kHandOverWaitMs,
                             &result) != 0;
}

// The first instance's window comes forward; the arguments travel along,
// NUL-separated, though the first instance needs none of them.
int hand_over(const std::string& identifier, const std::vector<std::string>& args) {
  std::string payload;
  for (const auto& a : args) payload += a + '\0';
  // The first instance may raise its window only with this process's leave.
  AllowSetForegroundWindow(ASFW_ANY);
  const ULONGLONG deadline = GetTickCount64() + kHandOverWaitMs;
  while (HWND first = instance_window(identifier, deadline)) {
    if (send_copy(first, kHandOver, payload)) return 0;
    if (GetTickCount64() >= deadline) break;
    Sleep(kHandOverStepMs);
  }
  std::fprintf(stderr, "vemlo: the running instance did not answer\n");
  return 0;
}

// The uninstall step: a running instance quits as "Quit vemlo" quits it (its
// running span ended and saved), and is given a few seconds to end, so that
// the package removes the program's file after it. Nothing is looked for
// when no instance holds the session's mutex.
void quit_running_instance(const std::string& identifier) {
  const win::Handle instance(OpenMutexW(SYNCHRONIZE, FALSE, instance_mutex_name(identifier).c_str()));
  if (!instance) return;
  const ULONGLONG deadline = GetTickCount64() + kHandOverWaitMs;
  HWND window = instance_window(identifier, deadline);
  if (!window) return;
  // Its process is held before it is asked, so that the id cannot name
  // another process by the time it is waited for.
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  const win::Handle process(OpenProcess(SYNCHRONIZE, FALSE, id));
  if (!process || !send_copy(window, kQuitRequest, {})) return;
  const ULONGLONG now = GetTickCount64();
  if (now < deadline) WaitForSingleObject(process.get(), static_cast<DWORD>(deadline - now));
}

// The exit event, then the end of the process: worker threads are never
// joined, the process ends under them.
[[noreturn]] void finish(Program& p, int status) {
  if (p.assembly && p.assembly->set_up) on_run_event(*p.assembly->app, RunEvent::exit);
  if (p.platform) p.platform->remove_tray();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

std::optional<LRESULT> program_message(Program& p, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (!data) return std::nullopt;
      if (data->dwData == kQuitRequest) {
        p.platform->exit(0);
        return TRUE;
      }
      if (data->dwData != kHandOver) return std::nullopt;
      if (p.assembly && p.assembly->set_up) on_second_instance(*p.assembly->app);
      return TRUE;
    }
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // The session ends: the running span is ended and saved as on a quit;
      // the system may end the process at any moment after this returns.
      if (wparam) finish(p, 0);
      return 0;
    default: return std::nullopt;
  }
}

// The window and its content, then the set-up hook.
int start(Program& p) {
  App& app = *p.assembly->app;
  p.web = std::make_unique<win32::Web>(app, [&app](const std::string& url) { app.platform().open_url(url); });
  p.recovery = std::make_unique<win32::PageRecovery>(*p.web);
  p.window = std::make_unique<win32::MainWindow>(app.context().window, *p.web, [] { PostQuitMessage(0); });
  p.platform->attach(p.web.get(), p.window.get());
  p.platform->on_tray_item([&app](std::string_view id) { on_tray_menu(app, id); });

  return p.assembly->run_setup(win32::roaming_app_data_dir(app.context().identifier)) ? 0 : 1;
}

}  // namespace

int run() {
  static Program p;  // reached from window procedures until the process ends
  std::vector<std::string> args = command_line();
  Context context = build_context();
  if (std::ranges::find(args, kUninstallArg) != args.end()) {
    // Quit first: a running instance can no longer write the value again.
    quit_running_instance(context.identifier);
    win32::Win32Platform(context.product_name).set_launch_at_login(false);
    return 0;
  }

  // One instance per session: the mutex lives in the session's namespace
  // and stays held until the process ends.
  HANDLE instance = CreateMutexW(nullptr, FALSE, instance_mutex_name(context.identifier).c_str());
  if (instance && GetLastError() == ERROR_ALREADY_EXISTS) return hand_over(context.identifier, args);

  if (!win32::start_main_loop(context.identifier)) {
    std::fprintf(stderr, "error while building vemlo Desktop\n");
    std::abort();
  }
  p.platform = std::make_unique<win32::Win32Platform>(context.product_name);
  p.assembly =
      std::make_unique<Assembly>(std::move(context), *p.platform, p.dialogs, win32::system_proxies(), std::move(args));
  win32::on_message(
      [](HWND, UINT message, WPARAM wparam, LPARAM lparam) { return program_message(p, message, wparam, lparam); });
  win32::on_message([](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return p.platform->handle(window, message, wparam, lparam);
  });

  if (const int status = start(p); status != 0) finish(p, status);
  finish(p, win32::run_main_loop());
}

}  // namespace shell
