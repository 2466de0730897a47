#include "shell/minimized_release.hpp"

#include "common/memory.hpp"

namespace shell {

MinimizedRelease::MinimizedRelease(std::unique_ptr<ReleaseTimer> timer, std::function<void()> release,
                                   std::function<void()> restore, std::chrono::milliseconds delay)
    : timer_(std::move(timer)), release_(std::move(release)), restore_(std::move(restore)), delay_(delay) {}

MinimizedRelease::~MinimizedRelease() {
  if (waiting_) timer_->stop();
}

void MinimizedRelease::minimized() {
  // A repeated report while waiting or at rest changes nothing: the delay
  // counts from the first.
  if (waiting_ || released_) return;
  waiting_ = true;
  timer_->start(delay_, [this] { due(); });
}

void MinimizedRelease::due() {
  if (!waiting_) return;
  waiting_ = false;
  released_ = true;
  release_();
  // The view's share of the heap is free now; keep none of it.
  memory::give_back();
}

void MinimizedRelease::shown() {
  if (waiting_) {
    waiting_ = false;
    timer_->stop();
  }
  if (!released_) return;
  released_ = false;
  restore_();
}

}  // namespace shell
