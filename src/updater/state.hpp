// The update flow's two pieces of shared application state: the held update
// and the periodic thread's wake signal. Neither lock is ever held together
// with the engine lock, nor across network work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "updater/facility.hpp"

namespace updater {

// A downloaded update whose package passed its signature check.
struct Held {
  Update update;
  Bytes bytes;
};

// At most one held update; a new one replaces the old with its bytes.
class Pending {
 public:
  void put(Held held);
  // Takes the held update out, leaving nothing held.
  [[nodiscard]] std::optional<Held> take();
  [[nodiscard]] std::optional<std::string> version() const;
  [[nodiscard]] bool holds() const { return version().has_value(); }
  // Drops a held update whose version has a pre-release part; true when it did.
  bool drop_prerelease();

 private:
  mutable std::mutex mutex_;
  std::optional<Held> held_;
};

class Wake {
 public:
  // Sets the flag and wakes every waiter.
  void wake();
  // Waits until woken, the time is up or a stop is asked for, then clears
  // the flag. A flag set before the call ends the wait at once.
  void wait(std::stop_token stop, std::chrono::seconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable_any cv_;
  bool woken_ = false;
};

}  // namespace updater
