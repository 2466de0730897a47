#include "store/span_closing.hpp"

#include <algorithm>
#include <limits>

#include "store/limits.hpp"
#include "store/saturating.hpp"

namespace store {

SpanRules span_rules(const std::optional<TrackerSettings>& settings) {
  return SpanRules{
      .idle_limit_ms = settings ? seconds_to_ms(settings->idleTimeoutSeconds) : limits::kDefaultIdleLimitMs,
      .grace_ms = limits::kIdleGraceMs,
      .min_ms = limits::kMinSpanMs,
      .resume_ms = limits::kResumeMs,
  };
}

std::int64_t session_gap(const std::optional<TrackerSettings>& settings) {
  if (settings && settings->sessionGapSeconds) return seconds_to_ms(*settings->sessionGapSeconds);
  return limits::kDefaultSessionGapMs;
}

std::optional<Span> finish_span(TrackerState& tracker, std::int64_t now, bool idle, const SpanRules& rules) {
  std::optional<Span> span = std::move(tracker.open);
  tracker.open.reset();
  if (!span) {
    if (idle) tracker.recent.reset();
    return std::nullopt;
  }
  // A clock that went back gives a negative gap: the span then ends at now.
  const std::int64_t gap = std::max<std::int64_t>(sat_sub(now, span->endedAt), 0);
  std::int64_t end = idle || gap > rules.idle_limit_ms ? sat_add(span->endedAt, std::min(rules.grace_ms, gap)) : now;
  end = std::min(end, sat_add(span->startedAt, limits::kMaxSpanMs));
  std::optional<Span> finished;
  if (sat_sub(end, span->startedAt) >= rules.min_ms) {
    span->endedAt = end;
    finished = std::move(span);
  }
  if (idle) {
    tracker.recent.reset();
  } else if (finished) {
    tracker.recent = finished;
  }
  return finished;
}

}  // namespace store
