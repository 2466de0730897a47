// When the page's web process dies, the shell builds the page again by
// itself; a page that dies again and again is not started without end. This
// is the counting rule both toolkit layers follow: each layer reports a
// failure when it happens and does what the answer says; showing the window
// again is the user's wish to try once more.
#pragma once

#include <cstdint>
#include <deque>

namespace shell {

class PageRecovery {
 public:
  enum class Step { rebuild, give_up };

  // How many failures within how long make the shell stop.
  static constexpr int kFailures = 3;
  static constexpr std::int64_t kWindowMs = 60'000;

  // A failure at `now_ms` (a monotonic clock's milliseconds): build the page
  // again, or stop because it failed too often lately.
  Step failed(std::int64_t now_ms);
  // The user asks for the page again: the count starts afresh.
  void retry();

 private:
  std::deque<std::int64_t> failures_;
};

}  // namespace shell
