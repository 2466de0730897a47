/*
 * Rebuilds sessions and the outbox from recent history for a new link. Filed spans that ended
 * after the cut, with the running span's view replacing any filed copy of it, are regrouped by the
 * session gap; the rebuilt sessions replace the record's, and the changed ones are queued.
 */
#include "engine/link/backfill.hpp"

#include <vector>

#include "engine/core/store_days.hpp"
#include "engine/core/store_filing.hpp"
#include "sessions/sessions.hpp"
#include "store/saturating.hpp"
#include "store/span_closing.hpp"

namespace engine {

void backfill_outbox(Engine& e, std::int64_t now) {
  const std::int64_t cut = store::sat_sub(now, kBackfillMs);
  std::vector<Span> spans;
  // Day offsets 0 to 7 cover eight dates; the cut then drops spans that ended more than seven days
  // ago.
  for (const Span& s : store::recent_spans(e, now, 0, 7)) {
    if (s.endedAt >= cut) spans.push_back(s);
  }
  if (auto view = store::open_span_view(e.tracker.open)) {
    std::erase_if(spans, [&](const Span& s) { return s.id == view->id; });
    spans.push_back(std::move(*view));
  }
  const std::int64_t gap = store::session_gap(e.settings);
  auto rebuilt = sessions::rebuild(spans, gap, e.ports.new_id);
  // What close_stale closes is already among the changed sessions.
  (void)sessions::close_stale(rebuilt.sessions, now, gap, e.tracker.open ? &*e.tracker.open : nullptr);
  e.sessions = std::move(rebuilt.sessions);
  store::enqueue_outbox(e, std::move(rebuilt.changed));
}

}  // namespace engine
