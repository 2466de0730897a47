#include "shell/page_recovery.hpp"

namespace shell {

PageRecovery::Step PageRecovery::failed(std::int64_t now_ms) {
  failures_.push_back(now_ms);
  while (!failures_.empty() && now_ms - failures_.front() >= kWindowMs) failures_.pop_front();
  return static_cast<int>(failures_.size()) >= kFailures ? Step::give_up : Step::rebuild;
}

void PageRecovery::retry() { failures_.clear(); }

}  // namespace shell
