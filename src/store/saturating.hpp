// Sums and differences of times that may come from a file and so be anything
// an i64 holds: they stop at the ends of the range instead of wrapping, so a
// distance too large to hold still compares as very large.
#pragma once

#include <cstdint>
#include <limits>

namespace store {

inline constexpr std::int64_t kTimeMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kTimeMin = std::numeric_limits<std::int64_t>::min();

inline std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kTimeMax : kTimeMin;
  return r;
}

inline std::int64_t sat_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kTimeMax : kTimeMin;
  return r;
}

// Seconds from the account as milliseconds; absurd values saturate rather
// than wrap into negative times.
inline std::int64_t seconds_to_ms(std::uint64_t seconds) {
  if (seconds > static_cast<std::uint64_t>(kTimeMax) / 1000) return kTimeMax;
  return static_cast<std::int64_t>(seconds) * 1000;
}

}  // namespace store
