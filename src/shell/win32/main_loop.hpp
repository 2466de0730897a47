// The main thread's message loop and the program's hidden window, which
// receives work handed over from other threads, the tray's notifications, a
// second start's hand-over and the end of the session. The window is a
// hidden top-level one, not a message-only one: broadcasts such as
// "TaskbarCreated" and the session's end reach only top-level windows.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell::win32 {

// The hidden window's class name; a second start finds the first by it.
[[nodiscard]] std::wstring message_window_class(std::string_view identifier);

// A handler gets every message of the hidden window first; a value means
// the message was handled, with that result.
using MessageHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// Creates the hidden window on the calling thread, which from then on is
// the main thread. False when the window cannot be made.
[[nodiscard]] bool start_main_loop(std::string_view identifier);
HWND message_window();
// Main thread only, before the loop runs.
void on_message(MessageHandler handler);

// Hands work to the main thread from any thread. On the main thread the
// work runs at once; work that cannot be posted is dropped.
void on_main_loop(std::function<void()> work);
[[nodiscard]] bool on_main_thread();

// Runs the loop until the quit message; returns its exit code.
int run_main_loop();

}  // namespace shell::win32
