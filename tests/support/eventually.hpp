// Waiting for what a test needs: a condition polled until it holds or a
// deadline passes. The default is generous, since the suite may run beside
// other builds on a loaded machine; a test never sleeps a fixed time and then
// expects something to have happened.
#pragma once

#include <chrono>
#include <thread>

namespace support {

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

}  // namespace support
