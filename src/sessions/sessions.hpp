// Grouping spans into sessions: the successive spans of one subject while the
// gaps stay within the session gap, the spans do not overlap, and the session
// stays under the length and span-count caps. Pure: no clock, no lock, no file.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ids.hpp"
#include "store/state.hpp"

namespace sessions {

// Every operation returns copies of the sessions it changed, for the outbox.
// New sessions take their ids from new_id.
std::vector<Session> add_span(Sessions& sessions, const Span& span, std::int64_t gap,
                              const ids::NewId& new_id = ids::new_uuid);
Session close_at(Sessions& sessions, std::size_t index);
std::vector<Session> close_stale(Sessions& sessions, std::int64_t now, std::int64_t gap, const Span* running);

struct Rebuilt {
  Sessions sessions;
  std::vector<Session> changed;  // each session once, in its last form
};
Rebuilt rebuild(const std::vector<Span>& spans, std::int64_t gap, const ids::NewId& new_id = ids::new_uuid);

SessionSpan session_span(const Span& span, std::int64_t start);
void update_from_span(Session& session, const Span& span);

// Replaces the older copy of each session (the outbox holds one per id) by
// putting its new form last, in the list's order; keeps the newest limit.
// False when the list was empty and nothing changed.
bool enqueue(std::vector<Session>& outbox, std::vector<Session> list);

}  // namespace sessions
