#include "sessions/sessions.hpp"

#include <algorithm>
#include <unordered_map>

#include "common/ids.hpp"
#include "common/panic.hpp"
#include "store/limits.hpp"
#include "store/saturating.hpp"

namespace sessions {

namespace {

const SessionSpan& first_part(const Session& s) {
  if (s.spans.empty()) panic("a session has spans");
  return s.spans.front();
}

const SessionSpan& last_part(const Session& s) {
  if (s.spans.empty()) panic("a session has spans");
  return s.spans.back();
}

std::optional<std::string> title_of(const Span& span) {
  if (span.is_private) return std::nullopt;
  return span.title;
}

}  // namespace

SessionSpan session_span(const Span& span, std::int64_t start) {
  return SessionSpan{span.id, start, std::max(span.endedAt, start), title_of(span)};
}

void update_from_span(Session& session, const Span& span) {
  session.app = span.app;
  session.context.merge(span.context);
  session.is_private = span.is_private;
}

Session close_at(Sessions& sessions, std::size_t index) {
  if (index >= sessions.open.size()) panic("session index within the open list");
  Session removed = std::move(sessions.open[index]);
  sessions.open.erase(sessions.open.begin() + static_cast<std::ptrdiff_t>(index));
  const SessionSpan& last = last_part(removed);
  sessions.carry.insert_or_assign(removed.key, CarryEntry{last.spanId, last.endedAt});
  return removed;
}

std::vector<Session> add_span(Sessions& sessions, const Span& span, std::int64_t gap, const ids::NewId& new_id) {
  std::vector<Session> result;
  auto found =
      std::find_if(sessions.open.begin(), sessions.open.end(), [&](const Session& s) { return s.key == span.subject; });
  if (found != sessions.open.end()) {
    Session& session = *found;
    const auto index = static_cast<std::size_t>(found - sessions.open.begin());
    auto part = std::find_if(session.spans.begin(), session.spans.end(),
                             [&](const SessionSpan& p) { return p.spanId == span.id; });
    if (part != session.spans.end()) {
      // The same span again, with a later end: grow its part up to the next
      // part's start, or up to the session's length cap for the last part.
      const bool is_last = part + 1 == session.spans.end();
      const std::int64_t limit =
          is_last ? store::sat_add(first_part(session).startedAt, limits::kMaxSpanMs) : (part + 1)->startedAt;
      part->endedAt = std::max(part->endedAt, std::min(limit, span.endedAt));
      if (span.is_private)
        part->title.reset();
      else if (span.title)
        part->title = span.title;
      update_from_span(session, span);
      if (span.endedAt > limit && is_last) {
        // Full: the rest of the span starts the next session where this one stopped.
        result.push_back(close_at(sessions, index));
        auto more = add_span(sessions, span, 0, new_id);
        result.insert(result.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
      } else {
        result.push_back(session);
      }
      return result;
    }
    const SessionSpan& first = first_part(session);
    const SessionSpan& last = last_part(session);
    const bool closes = store::sat_sub(span.startedAt, last.endedAt) > gap || span.startedAt < last.endedAt ||
                        store::sat_sub(span.endedAt, first.startedAt) > limits::kMaxSpanMs ||
                        session.spans.size() >= limits::kMaxSessionSpans;
    if (!closes) {
      session.spans.push_back(session_span(span, span.startedAt));
      update_from_span(session, span);
      result.push_back(session);
      return result;
    }
    result.push_back(close_at(sessions, index));
  }

  std::int64_t start = span.startedAt;
  if (auto c = sessions.carry.find(span.subject); c != sessions.carry.end() && c->second.spanId == span.id) {
    start = std::max(span.startedAt, c->second.end);
    // The whole span already went into a closed session.
    if (c->second.end > span.startedAt && span.endedAt <= start) return result;
  }
  Session created{new_id(),     span.subject,    span.kind,
                  span.app,     span.bundleId,   span.context,
                  span.browser, span.is_private, {session_span(span, start)}};
  result.push_back(created);
  sessions.open.push_back(std::move(created));
  return result;
}

std::vector<Session> close_stale(Sessions& sessions, std::int64_t now, std::int64_t gap, const Span* running) {
  std::vector<Session> closed;
  for (std::size_t i = 0; i < sessions.open.size();) {
    const Session& s = sessions.open[i];
    const SessionSpan& last = last_part(s);
    if (running && running->subject == s.key) {
      const std::int64_t after = store::sat_sub(running->startedAt, last.endedAt);
      if (running->id == last.spanId || (after >= 0 && after <= gap)) {
        ++i;
        continue;
      }
    }
    if (store::sat_sub(now, last.endedAt) <= gap) {
      ++i;
      continue;
    }
    closed.push_back(close_at(sessions, i));
  }
  return closed;
}

Rebuilt rebuild(const std::vector<Span>& spans, std::int64_t gap, const ids::NewId& new_id) {
  std::vector<const Span*> order;
  order.reserve(spans.size());
  for (const auto& s : spans) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](const Span* a, const Span* b) {
    if (a->startedAt != b->startedAt) return a->startedAt < b->startedAt;
    return a->endedAt < b->endedAt;
  });
  Rebuilt out;
  std::unordered_map<std::string, std::size_t> position;  // session id -> place in changed
  for (const Span* span : order) {
    for (auto& changed : add_span(out.sessions, *span, gap, new_id)) {
      auto [at, fresh] = position.try_emplace(changed.id, out.changed.size());
      if (fresh)
        out.changed.push_back(std::move(changed));
      else
        out.changed[at->second] = std::move(changed);
    }
  }
  return out;
}

bool enqueue(std::vector<Session>& outbox, std::vector<Session> list) {
  if (list.empty()) return false;
  for (auto& session : list) {
    // The outbox holds one entry per id, and a session is queued again each
    // time it grows, so its entry is nearly always among the newest: the
    // search starts there, and the running session's entry, already last, is
    // replaced where it stands. A tick costs the same whatever the outbox holds.
    const auto older =
        std::find_if(outbox.rbegin(), outbox.rend(), [&](const Session& s) { return s.id == session.id; });
    if (older == outbox.rend()) {
      outbox.push_back(std::move(session));
    } else if (older == outbox.rbegin()) {
      *older = std::move(session);
    } else {
      outbox.erase(std::prev(older.base()));
      outbox.push_back(std::move(session));
    }
  }
  if (outbox.size() > limits::kOutboxLimit)
    outbox.erase(outbox.begin(), outbox.begin() + static_cast<std::ptrdiff_t>(outbox.size() - limits::kOutboxLimit));
  return true;
}

}  // namespace sessions
