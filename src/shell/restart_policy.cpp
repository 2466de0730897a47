#include "shell/restart_policy.hpp"

#include "shell/tray.hpp"

namespace shell {

std::string page_given_up_notice() {
  return "The contents of this window stopped working several times in a short while, so vemlo Desktop is not "
         "loading them again for now.\n\nTracking goes on as usual. To try again, choose \u201c" +
         std::string(kOpenWindowItem) + "\u201d in the tray icon's menu, or start vemlo Desktop again.";
}

RestartPolicy::Step RestartPolicy::failed(Clock::time_point now) {
  if (given_up_) return Step::give_up;
  while (!restarts_.empty() && now - restarts_.front() >= limit_.span) restarts_.pop_front();
  if (static_cast<int>(restarts_.size()) >= limit_.restarts) {
    given_up_ = true;
    return Step::give_up;
  }
  restarts_.push_back(now);
  return Step::restart;
}

bool RestartPolicy::retry() {
  if (!given_up_) return false;
  given_up_ = false;
  return true;
}

}  // namespace shell
