// The update flow's two pieces of shared application state: the held update
// and the periodic thread's wake signal. Neither lock is ever held together
// with the engine lock, nor across network work.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "common/wake.hpp"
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

// The periodic thread's wake signal: a check asked for from the tray ends
// its pause early.
using Wake = wake::Wake;

}  // namespace updater
