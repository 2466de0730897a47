// Limits shared by span closing, session building, the outbox and the upload.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limits {

inline constexpr std::int64_t kMinSpanMs = 20'000;            // shorter spans are dropped
inline constexpr std::int64_t kMaxSpanMs = 43'140'000;        // spans and sessions: 11 h 59 min
inline constexpr std::int64_t kIdleGraceMs = 30'000;          // credited after the last sample
inline constexpr std::int64_t kResumeMs = 120'000;            // same subject resumes within this
inline constexpr std::int64_t kDefaultIdleLimitMs = 300'000;  // without account settings
inline constexpr std::int64_t kDefaultSessionGapMs = 600'000;
inline constexpr std::size_t kMaxSessionSpans = 2000;
inline constexpr std::size_t kOutboxLimit = 5000;

}  // namespace limits
