#include "shell/win32/minimized_release.hpp"

namespace shell::win32 {

namespace {

// The window's only timer of this id; the window's other parts use none.
constexpr UINT_PTR kTimerId = 0x7265;

}  // namespace

class WindowTimer final : public ReleaseTimer {
 public:
  explicit WindowTimer(HWND window) : window_(window) {}
  ~WindowTimer() override { stop(); }

  void start(std::chrono::milliseconds delay, std::function<void()> due) override {
    due_ = std::move(due);
    running_ = SetTimer(window_, kTimerId, static_cast<UINT>(delay.count()), nullptr) != 0;
  }
  void stop() override {
    // Also takes a firing already queued off the queue.
    if (running_ && IsWindow(window_)) KillTimer(window_, kTimerId);
    running_ = false;
    due_ = nullptr;
  }
  bool fire(WPARAM id) {
    if (id != kTimerId) return false;
    // One shot: the system's timer repeats until killed.
    auto due = std::move(due_);
    stop();
    if (due) due();
    return true;
  }

 private:
  HWND window_;
  bool running_ = false;
  std::function<void()> due_;
};

MinimizedRelease::MinimizedRelease(HWND window, std::function<void()> release, std::function<void()> restore,
                                   std::chrono::milliseconds delay)
    : MinimizedRelease(std::make_unique<WindowTimer>(window), std::move(release), std::move(restore), delay) {}

MinimizedRelease::MinimizedRelease(std::unique_ptr<WindowTimer> timer, std::function<void()> release,
                                   std::function<void()> restore, std::chrono::milliseconds delay)
    : timer_(timer.get()), minimized_(std::move(timer), std::move(release), std::move(restore), delay) {}

std::optional<LRESULT> MinimizedRelease::handle(UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) {
        minimized_.minimized();
      } else if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) {
        minimized_.shown();
      }
      return std::nullopt;  // the window still lays its content out
    case WM_TIMER:
      if (timer_->fire(wparam)) return 0;
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace shell::win32
