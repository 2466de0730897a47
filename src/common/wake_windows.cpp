#include "common/wake.hpp"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "win/handle.hpp"

namespace wake {

namespace {

win::Handle new_event(BOOL manual_reset) {
  win::Handle event(CreateEventW(nullptr, manual_reset, FALSE, nullptr));
  if (!event) throw std::runtime_error("CreateEventW failed");
  return event;
}

}  // namespace

// The stop reaches the waiter through a callback registered once per stop
// token and never destroyed. Destroying a stop callback that another thread
// ran waits on a semaphore of the C++ library, and MinGW's (no futex under
// it) now and then sleeps through that semaphore's release for good: the
// waiting thread then never got past its wait. One small callback per worker
// thread is the price.
struct Wake::Signals {
  win::Handle woken = new_event(FALSE);
  // Set for good once the watched token's stop is asked for.
  std::shared_ptr<win::Handle> stopped;
  std::stop_token watched;
};

Wake::Wake() : signals_(std::make_shared<Signals>()) {}
Wake::~Wake() = default;

void Wake::wake() { SetEvent(signals_->woken.get()); }

bool Wake::wait(std::stop_token stop, std::chrono::milliseconds limit) {
  if (stop.stop_requested()) return true;
  Signals& s = *signals_;
  if (!s.stopped || s.watched != stop) {
    s.stopped = std::make_shared<win::Handle>(new_event(TRUE));
    s.watched = stop;
    new std::stop_callback(stop, [stopped = s.stopped] { SetEvent(stopped->get()); });
  }
  const HANDLE events[2] = {s.stopped->get(), s.woken.get()};
  // Waits of 49 days and more are cut to just under INFINITE.
  const auto ms = static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, INFINITE - 1));
  const DWORD ended = WaitForMultipleObjects(2, events, FALSE, ms);
  return ended == WAIT_OBJECT_0 || stop.stop_requested();
}

}  // namespace wake
