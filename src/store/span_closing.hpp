// Ending the running span: its final end from the idle rules, the drop of
// spans too short to keep, and the recent span kept for a resumption. The
// filing of the finished span lives in engine/core/store_filing.hpp.
#pragma once

#include <cstdint>
#include <optional>

#include "store/state.hpp"

namespace store {

struct SpanRules {
  std::int64_t idle_limit_ms = 0;  // a longer silence counts as abandonment
  std::int64_t grace_ms = 0;       // credited after the last sample at most, when idle or abandoned
  std::int64_t min_ms = 0;         // shorter spans are dropped
  std::int64_t resume_ms = 0;      // the same subject resumes the recent span within this
  bool operator==(const SpanRules&) const = default;
};

// The rules with the account's idle timeout, or the default without settings.
SpanRules span_rules(const std::optional<TrackerSettings>& settings);

// The longest gap inside one session: the account's when it sets one.
std::int64_t session_gap(const std::optional<TrackerSettings>& settings);

// Takes the running span out of the tracker (open is empty afterwards) and
// gives it its final end, or none when there was none or it is too short.
// Idle: the span ends at most grace_ms after its last sample and the recent
// span is cleared. Otherwise the span ends now, unless the silence since its
// last sample passed the idle limit, and becomes the recent span.
std::optional<Span> finish_span(TrackerState& tracker, std::int64_t now, bool idle, const SpanRules& rules);

}  // namespace store
