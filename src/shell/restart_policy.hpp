// When the page's web process ends under it (a crash, the engine's memory
// limit, the system's out-of-memory killer), each shell starts the page again
// where the user was; the tracker, the tray and the server link never
// noticed. A page that keeps dying is not started without end: past a few
// restarts in a short while the window shows a notice instead, and the user
// showing the window again (the tray's item, a second start, the taskbar
// after a rest; not a mere activation) tries once more. This is the rule; each toolkit layer's PageRecovery
// (gtk/page_recovery.hpp, win32/page_recovery.hpp) reports the failures and
// the showing to it, and carries out what it says.
#pragma once

#include <chrono>
#include <deque>
#include <string>

namespace shell {

// How often the page is started again on its own before the shell waits for
// the user: a process that dies once (memory pressure, a fault of the
// engine) comes back, one that dies on every start does not spin.
struct RestartLimit {
  int restarts;
  std::chrono::milliseconds span;
};
inline constexpr RestartLimit kPageRestartLimit{3, std::chrono::seconds(60)};

// What the window says in place of a page it gave up, in the program's voice.
[[nodiscard]] std::string page_given_up_notice();

class RestartPolicy {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Step {
    restart,  // start the page again where it was
    give_up,  // let it be and show the notice until the user shows the window
  };

  explicit RestartPolicy(RestartLimit limit = kPageRestartLimit) : limit_(limit) {}

  // The page's process ended at `now`.
  [[nodiscard]] Step failed(Clock::time_point now);
  // The user showed the window: true when the page had been given up and is
  // to be started once more. That start is one try: dying again within the
  // span of the last restarts gives up again at once.
  [[nodiscard]] bool retry();
  bool given_up() const { return given_up_; }

 private:
  RestartLimit limit_;
  std::deque<Clock::time_point> restarts_;  // those within the span, oldest first
  bool given_up_ = false;
};

}  // namespace shell
