// Times of the server link: its intervals, and the account's second counts
// as milliseconds added to the engine's clock, saturating so that a huge value
// from the server means "far away" and never wraps into the past.
#pragma once

#include <cstdint>
#include <optional>

#include "store/saturating.hpp"
#include "store/state.hpp"

namespace engine {

inline constexpr std::int64_t kRefreshEveryMs = 3'600'000;
inline constexpr std::int64_t kRefreshRetryMs = 60'000;
inline constexpr std::int64_t kDefaultFlushMs = 60'000;
inline constexpr std::uint64_t kMinFlushSeconds = 30;

inline std::int64_t after(std::int64_t now, std::int64_t ms) { return store::sat_add(now, ms); }
inline std::int64_t after_seconds(std::int64_t now, std::uint64_t seconds) {
  return store::sat_add(now, store::seconds_to_ms(seconds));
}

// When the upload after one that starts now is due.
inline std::int64_t next_flush(const std::optional<TrackerSettings>& settings, std::int64_t now) {
  if (!settings) return after(now, kDefaultFlushMs);
  return after_seconds(
      now, settings->flushIntervalSeconds < kMinFlushSeconds ? kMinFlushSeconds : settings->flushIntervalSeconds);
}

}  // namespace engine
