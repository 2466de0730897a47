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
#include "win/memory.hpp"
#include "win/wide.hpp"

namespace shell {

namespace {

// Marks a second start's hand-over among WM_COPYDATA messages ("vmlo").
constexpr ULONG_PTR kHandOver = 0x766D6C6F;
// How long a second start looks for the first one's window, which may still
// be starting.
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

// The first instance's window comes forward; the arguments travel along,
// NUL-separated, though the first instance needs none of them.
int hand_over(const std::string& identifier, const std::vector<std::string>& args) {
  std::string payload;
  for (const auto& a : args) payload += a + '\0';
  COPYDATASTRUCT data{kHandOver, static_cast<DWORD>(payload.size()), payload.data()};
  // The first instance may raise its window only with this process's leave.
  AllowSetForegroundWindow(ASFW_ANY);
  const std::wstring window_class = win32::message_window_class(identifier);
  for (DWORD waited = 0; waited < kHandOverWaitMs; waited += kHandOverStepMs) {
    if (HWND first = FindWindowW(window_class.c_str(), nullptr)) {
      DWORD_PTR result = 0;
      if (SendMessageTimeoutW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kHandOverWaitMs,
                              &result)) {
        return 0;
      }
    }
    Sleep(kHandOverStepMs);
  }
  std::fprintf(stderr, "vemlo: the running instance did not answer\n");
  return 0;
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
      if (!data || data->dwData != kHandOver) return std::nullopt;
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
    win32::Win32Platform(context.product_name).set_launch_at_login(false);
    return 0;
  }

  // One instance per session: the mutex lives in the session's namespace
  // and stays held until the process ends.
  const std::wstring mutex_name = L"Local\\" + win::widen(context.identifier);
  HANDLE instance = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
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
