/*
 * Keeps the main thread's id, its hidden window and the message handlers in one file-level Loop.
 * start_main_loop registers the class and creates the window on the calling thread, which makes it
 * the main thread. on_message adds handlers that window_proc asks in registration order.
 * on_main_loop posts boxed work that window_proc unboxes and runs, and run_main_loop pumps
 * messages until the quit message.
 */
#include "shell/win32/main_loop.hpp"

#include <memory>
#include <vector>

#include "win/wide.hpp"

namespace shell::win32 {

namespace {

// Its lParam owns a heap-allocated std::function<void()>.
constexpr UINT kWorkMessage = WM_APP + 0x100;

struct Loop {
  DWORD thread = 0;
  HWND window = nullptr;
  std::vector<MessageHandler> handlers;
};
Loop loop;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kWorkMessage) {
    // Taking ownership first frees the box even when the work is empty or throws.
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
    if (work && *work) (*work)();
    return 0;
  }
  for (const auto& handler : loop.handlers) {
    // The first handler that returns a value wins; later handlers and the default procedure never
    // see that message.
    if (auto result = handler(window, message, wparam, lparam)) return *result;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::wstring message_window_class(std::string_view identifier) { return win::widen(identifier) + L".messages"; }

bool start_main_loop(std::string_view identifier) {
  const std::wstring class_name = message_window_class(identifier);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = class_name.c_str();
  if (!RegisterClassExW(&wc)) return false;
  loop.thread = GetCurrentThreadId();
  // Never shown: no WS_VISIBLE, and a tool window keeps it off the taskbar.
  loop.window = CreateWindowExW(WS_EX_TOOLWINDOW, class_name.c_str(), class_name.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, wc.hInstance, nullptr);
  return loop.window != nullptr;
}

HWND message_window() { return loop.window; }

void on_message(MessageHandler handler) { loop.handlers.push_back(std::move(handler)); }

// The thread id stays zero before start_main_loop, so no thread counts as the main one until then.
bool on_main_thread() { return loop.thread != 0 && GetCurrentThreadId() == loop.thread; }

void on_main_loop(std::function<void()> work) {
  if (on_main_thread()) {
    work();
    return;
  }
  if (!loop.window) return;
  auto boxed = std::make_unique<std::function<void()>>(std::move(work));
  // Ownership passes to the message only when the post succeeds; otherwise the box is freed here
  // and the work is dropped.
  if (PostMessageW(loop.window, kWorkMessage, 0, reinterpret_cast<LPARAM>(boxed.get()))) boxed.release();
}

int run_main_loop() {
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace shell::win32
