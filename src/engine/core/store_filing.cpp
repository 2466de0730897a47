#include "engine/core/store_filing.hpp"

#include <algorithm>

#include "engine/core/store_days.hpp"
#include "engine/core/store_files.hpp"
#include "sessions/sessions.hpp"

namespace store {

namespace {
// A filed span asks for an upload this long after it, so that a burst of
// filings goes up together.
constexpr std::int64_t kPushSoonDelayMs = 5000;
}  // namespace

void file_in_day(std::vector<Span>& list, const Span& span) {
  // The list is in start order (store::day sees to it for a file that was
  // not), and a span's start never changes once it began, so its older copies
  // are among the spans that started at the same instant. The span goes in
  // after all of those: the order a stable sort would give, found by halving
  // instead of sorting the day at each filing.
  const auto [first, last] = std::ranges::equal_range(list, span.startedAt, {}, &Span::startedAt);
  const auto kept = std::remove_if(first, last, [&](const Span& s) { return s.id == span.id; });
  if (kept + 1 == last)
    *kept = span;  // one copy, now last among its equals: replaced where it stands
  else
    list.insert(list.erase(kept, last), span);
}

void end_open_span(engine::Engine& e, bool idle, std::int64_t now) {
  auto span = finish_span(e.tracker, now, idle, span_rules(e.settings));
  e.state_dirty = true;
  if (span) record_span(e, std::move(*span), now);
  save(e);
  e.changed = true;
}

void record_span(engine::Engine& e, Span span, std::int64_t now) {
  const std::string key = day_key(span.startedAt);
  file_in_day(day(e, key), span);
  e.dirty_days.insert(key);

  queue_sessions(e, sessions::add_span(e.sessions, span, session_gap(e.settings), e.ports.new_id));

  if (e.connected() && !e.push_soon) {
    e.push_soon = true;
    e.push_soon_at = now + kPushSoonDelayMs;
  }
  save(e);
}

void queue_sessions(engine::Engine& e, std::vector<Session> list) {
  if (!list.empty()) e.state_dirty = true;
  if (!e.connected()) return;
  enqueue_outbox(e, std::move(list));
}

void enqueue_outbox(engine::Engine& e, std::vector<Session> list) {
  if (sessions::enqueue(e.outbox, std::move(list))) e.outbox_dirty = true;
}

}  // namespace store
