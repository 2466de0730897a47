/*
 * Folds one active sample into the tracker. A private app's sample is first reduced to the plain
 * app. Then the running span is extended, swapped for one started now, or replaced by the span
 * interrupted a moment ago. A span that ends is filed, a visible running span feeds the sessions,
 * and e.changed is raised only when the shown state may differ.
 */
#include "engine/core/activity.hpp"

#include <algorithm>

#include "engine/core/store_filing.hpp"
#include "sessions/sessions.hpp"
#include "store/days.hpp"
#include "store/limits.hpp"
#include "store/saturating.hpp"
#include "store/span_closing.hpp"

namespace engine {

namespace {

// A private application's page or repository is recorded as the plain
// application; its category of code work stays.
void reduce_private(Activity& a) {
  if (a.kind != SpanKind::web && a.kind != SpanKind::code) return;
  // Read before the context is replaced below; a web sample keeps no category.
  std::optional<std::string> category = a.kind == SpanKind::code ? a.context.category : std::nullopt;
  a.subject = a.bundleId;
  a.kind = SpanKind::app;
  a.title.reset();
  a.context = AppContext{.category = std::move(category)};
}

// The current sample decides privacy: a span turning private loses its title, and a public sample
// without a title keeps the span's old one.
void extend(Span& s, const Activity& a, bool is_private, std::int64_t now) {
  s.endedAt = now;
  if (is_private)
    s.title.reset();
  else if (a.title)
    s.title = a.title;
  s.context.merge(a.context);
  s.is_private = is_private;
}

Span start_span(const Engine& e, const Activity& a, bool is_private, std::int64_t now) {
  return Span{.id = e.ports.new_id(),
              .subject = a.subject,
              .kind = a.kind,
              .app = a.app,
              .bundleId = a.bundleId,
              .title = is_private ? std::nullopt : a.title,
              .context = a.context,
              .browser = a.browser,
              .is_private = is_private,
              .startedAt = now,
              .endedAt = now};
}

bool visible(const std::optional<Span>& s) { return store::open_span_view(s).has_value(); }

}  // namespace

void record_activity(Engine& e, Activity a, std::int64_t now) {
  const auto& apps = e.prefs.privateApps;
  const bool is_private = std::find(apps.begin(), apps.end(), a.bundleId) != apps.end();
  if (is_private) reduce_private(a);

  const store::SpanRules rules = store::span_rules(e.settings);
  std::optional<Span>& running = e.tracker.open;
  std::optional<Span>& recent = e.tracker.recent;
  const std::optional<std::string> id_before = running ? std::optional(running->id) : std::nullopt;
  const bool visible_before = visible(running);

  std::optional<Span> finished;
  bool resumed = false;
  bool try_resume = true;
  if (running && now < running->endedAt) {
    // The clock went back: the span keeps what it had and a new one starts now.
    if (store::sat_sub(running->endedAt, running->startedAt) >= rules.min_ms) finished = std::move(running);
    running = start_span(e, a, is_private, now);
    recent.reset();
    try_resume = false;
  } else if (running && running->subject == a.subject && store::sat_sub(now, running->endedAt) <= rules.idle_limit_ms &&
             store::sat_sub(now, running->startedAt) <= limits::kMaxSpanMs) {
    // With an idle limit of 5,000 ms, a span of this subject that ended at 10,000 extends at
    // 14,000 but not at 16,000.
    extend(*running, a, is_private, now);
    try_resume = false;
  } else if (running) {
    // Another subject or a gap that is too long: finish_span decides whether the old span is
    // filed. When it returns none, the code below starts a span or resumes the recent one.
    finished = store::finish_span(e.tracker, now, false, rules);
    if (finished) {
      running = start_span(e, a, is_private, now);
      try_resume = false;
    }
  }
  if (try_resume) {
    // A clock that went back before the recent span's end never resumes it.
    if (recent && recent->subject == a.subject && now >= recent->endedAt &&
        store::sat_sub(now, recent->endedAt) <= rules.resume_ms &&
        store::sat_sub(now, recent->startedAt) <= limits::kMaxSpanMs) {
      running = std::move(recent);
      recent.reset();
      extend(*running, a, is_private, now);
      resumed = true;
    } else {
      running = start_span(e, a, is_private, now);
    }
  }

  e.state_dirty = true;
  const bool had_finished = finished.has_value();
  if (finished) store::record_span(e, std::move(*finished), now);

  std::vector<Session> changed_sessions;
  const bool visible_after = visible(running);
  // A span not yet counted as tracked feeds no session.
  if (visible_after)
    changed_sessions = sessions::add_span(e.sessions, *running, store::session_gap(e.settings), e.ports.new_id);
  store::queue_sessions(e, std::move(changed_sessions));

  const std::optional<std::string> id_after = running ? std::optional(running->id) : std::nullopt;
  // A plain extension of a visible span leaves changed alone; emit_tick then follows its growth
  // through next_minute_at.
  if (had_finished || resumed || id_before != id_after || visible_before != visible_after) e.changed = true;
}

}  // namespace engine
