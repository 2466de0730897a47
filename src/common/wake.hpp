// The pause between a worker thread's passes: it ends when its time is up,
// when someone wakes the thread, or at once when the thread is asked to stop,
// so a stop never waits out a pause of an hour. Each system's implementation
// is a file of its own (wake_posix.cpp, wake_windows.cpp), picked in CMake.
#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace wake {

// One thread waits on it; any thread wakes it. A loop keeps one for its life.
class Wake {
 public:
  Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;
  ~Wake();

  // Sets the flag and wakes the waiter.
  void wake();
  // Waits until woken, the time is up or a stop is asked for, then clears the
  // flag. A flag set before the call ends the wait at once. True when the
  // wait ended because of the stop.
  bool wait(std::stop_token stop, std::chrono::milliseconds limit);

 private:
  struct Signals;
  std::shared_ptr<Signals> signals_;
};

}  // namespace wake
