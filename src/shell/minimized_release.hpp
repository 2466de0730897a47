// While the window stays minimized nothing the user sees depends on the
// page, so its view and web processes are let go after a while and built
// again when the window is shown (from the tray, a second start or the
// taskbar: every way back ends the minimized state, which is what the
// toolkit layers report here). This is the rule; each toolkit layer only
// reports the window's state and supplies a one-shot timer.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace shell {

// How long the window stays minimized before its page is let go: long enough
// that a quick look elsewhere does not cost a rebuild.
inline constexpr std::chrono::seconds kReleaseDelay{30};

// A one-shot timer of the main loop: `due` runs there once, after `delay`,
// unless stopped first. At most one is pending.
class ReleaseTimer {
 public:
  virtual ~ReleaseTimer() = default;
  virtual void start(std::chrono::milliseconds delay, std::function<void()> due) = 0;
  virtual void stop() = 0;
};

class MinimizedRelease {
 public:
  // `release` lets the view go; `restore` builds it again. Both run on the
  // main loop.
  MinimizedRelease(std::unique_ptr<ReleaseTimer> timer, std::function<void()> release, std::function<void()> restore,
                   std::chrono::milliseconds delay = kReleaseDelay);
  MinimizedRelease(const MinimizedRelease&) = delete;
  MinimizedRelease& operator=(const MinimizedRelease&) = delete;
  ~MinimizedRelease();

  void minimized();
  void shown();
  bool released() const { return released_; }

 private:
  void due();

  std::unique_ptr<ReleaseTimer> timer_;
  std::function<void()> release_;
  std::function<void()> restore_;
  std::chrono::milliseconds delay_;
  bool waiting_ = false;
  bool released_ = false;
};

}  // namespace shell
