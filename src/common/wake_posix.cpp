#include "common/wake.hpp"

#include <condition_variable>
#include <mutex>

namespace wake {

struct Wake::Signals {
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

Wake::Wake() : signals_(std::make_shared<Signals>()) {}
Wake::~Wake() = default;

void Wake::wake() {
  {
    std::lock_guard lock(signals_->mutex);
    signals_->woken = true;
  }
  signals_->cv.notify_all();
}

bool Wake::wait(std::stop_token stop, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Signals& s = *signals_;
  bool stopping = false;
  // Registered before the mutex is taken: a stop that came first runs the
  // callback right here, and it takes the mutex itself.
  std::stop_callback on_stop(stop, [&] {
    {
      std::lock_guard inner(s.mutex);
      stopping = true;
    }
    s.cv.notify_all();
  });
  std::unique_lock lock(s.mutex);
  s.cv.wait_until(lock, deadline, [&] { return s.woken || stopping; });
  s.woken = false;
  return stopping;
}

}  // namespace wake
