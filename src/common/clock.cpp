/*
 * Converts wall-clock instants to whole Unix milliseconds, and now_ms reads the system clock
 * through unix_ms.
 */
#include "common/clock.hpp"

#include "common/panic.hpp"

std::int64_t unix_ms(std::chrono::system_clock::time_point t) {
  // Floor, not truncation: an instant half a millisecond before 1970 gives -1 and panics.
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
  if (ms < 0) panic("system time before Unix epoch");
  return static_cast<std::int64_t>(ms);
}

std::int64_t now_ms() { return unix_ms(std::chrono::system_clock::now()); }
