// The Windows side of letting the page go while the window is minimized: the
// window's size messages say minimized or shown, and a timer of the window
// counts the delay; the shell's rule decides.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "shell/minimized_release.hpp"

namespace shell::win32 {

class WindowTimer;

class MinimizedRelease {
 public:
  MinimizedRelease(HWND window, std::function<void()> release, std::function<void()> restore,
                   std::chrono::milliseconds delay = kReleaseDelay);

  // Every message of the window; a value when it was the rest's own (its
  // timer), which then goes no further.
  std::optional<LRESULT> handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  MinimizedRelease(std::unique_ptr<WindowTimer> timer, std::function<void()> release, std::function<void()> restore,
                   std::chrono::milliseconds delay);

  WindowTimer* timer_;  // owned by minimized_
  shell::MinimizedRelease minimized_;
};

}  // namespace shell::win32
