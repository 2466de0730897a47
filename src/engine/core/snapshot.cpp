/*
 * Copies the UI state out of the engine record, sums today's tracked time, and defines Shared's
 * notification steps around both. emit clears changed and remembers the shown day and the time of
 * the next whole minute, then unlocks before calling the host. emit_tick skips all work until the
 * running span's end passes that time. The known apps come from a walk over the cached days, and
 * the browser list joins them with the stored access map and the catalog.
 */
#include "engine/core/snapshot.hpp"

#include <algorithm>
#include <map>

#include "catalog/known_apps.hpp"
#include "text/unicode.hpp"
#include "engine/core/store_days.hpp"
#include "engine/core/store_filing.hpp"
#include "observe/observation.hpp"
#include "store/days.hpp"

namespace engine {

namespace {

// Today and the 30 days before it, as offsets 0 to 30 from now.
constexpr std::int64_t kKnownAppDays = 31;

// Entries come in bundle-id order; a stable sort by the lower-cased name keeps
// that order among equal names.
template <class Entry>
void sort_by_name(std::vector<Entry>& list) {
  // Each name is lower-cased once rather than in every comparison.
  std::vector<std::pair<std::string, Entry>> keyed;
  keyed.reserve(list.size());
  for (auto& e : list) keyed.emplace_back(unicode::to_lower(e.app), std::move(e));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  list.clear();
  for (auto& [key, e] : keyed) list.push_back(std::move(e));
}

std::vector<KnownApp> known_apps(Engine& e, std::int64_t now) {
  // Read in place: the walk only adds days to the cache, which moves no span.
  std::map<std::string_view, std::string_view> names;  // the latest span's name wins
  // The walk goes from the oldest day to today, so insert_or_assign leaves each bundle id with its
  // most recent name. The map also yields bundle-id order for the stable sort.
  for (const Span& s : store::recent_spans(e, now, 0, kKnownAppDays - 1)) names.insert_or_assign(s.bundleId, s.app);
  std::vector<KnownApp> list;
  list.reserve(names.size());
  for (const auto& [id, app] : names) list.push_back({std::string(id), std::string(app)});
  sort_by_name(list);
  return list;
}

std::vector<BrowserEntry> browsers(const Engine& e, const std::vector<KnownApp>& apps) {
  std::map<std::string, BrowserEntry> by_id;
  for (const auto& a : apps) {
    if (catalog::lookup_known_app(a.bundleId).kind != catalog::AppKind::browser) continue;
    BrowserAccess access =
        catalog::is_supported_browser(a.bundleId) ? BrowserAccess::granted : BrowserAccess::unsupported;
    if (auto stored = e.browser_access.find(a.bundleId); stored != e.browser_access.end()) access = stored->second;
    by_id.insert_or_assign(a.bundleId, BrowserEntry{a.bundleId, a.app, access});
  }
  // Stored access for an id not among the recent browsers still shows. It is named from the recent
  // apps, then the catalog, or failing both by the bundle id itself.
  for (const auto& [id, access] : e.browser_access) {
    if (by_id.contains(id)) continue;
    std::string app = id;
    if (auto known = std::find_if(apps.begin(), apps.end(), [&](const KnownApp& a) { return a.bundleId == id; });
        known != apps.end())
      app = known->app;
    else if (auto name = catalog::lookup_known_app(id).name)
      app = std::string(*name);
    by_id.emplace(id, BrowserEntry{id, std::move(app), access});
  }
  std::vector<BrowserEntry> list;
  list.reserve(by_id.size());
  for (auto& [id, entry] : by_id) list.push_back(std::move(entry));
  sort_by_name(list);
  return list;
}

}  // namespace

Snapshot snapshot(Engine& e) { return snapshot(e, e.ports.now()); }

Snapshot snapshot(Engine& e, std::int64_t now) {
  Snapshot s;
  s.version = e.version;
  s.platform = kPlatform;
  s.prefs = e.prefs;
  s.open = store::open_span_view(e.tracker.open);
  s.idle = e.away && !e.own_window;
  // Before the first observation, titles are assumed readable.
  s.canReadTitles = e.last_observation ? e.last_observation->can_read_titles : true;
  if (e.device_token) s.connection = e.connection;
  if (e.pairing) {
    s.pairing = e.pairing;
    s.pairing->pollSecret.clear();
  }
  s.sync = e.sync;
  s.outboxSize = e.outbox.size();
  s.settings = e.settings;
  s.knownApps = known_apps(e, now);
  s.browsers = browsers(e, s.knownApps);
  if (e.device_token) s.projects = e.projects;
  return s;
}

namespace {

std::int64_t total_in(Engine& e, const std::optional<DayWindow>& window) {
  if (!window) return 0;
  std::int64_t total = 0;
  store::for_each_day_span(e, *window, [&](const Span& s) {
    // Each span counts only its part inside the window. With a window starting at 1,000,000, a
    // span from 400,000 to 1,300,000 adds 300,000.
    total += std::min(window->end, s.endedAt) - std::max(window->start, s.startedAt);
  });
  return total;
}

constexpr std::int64_t kMinuteMs = 60'000;

// Only a span that counts to the total moves it; a day without a window has
// no total to move.
std::optional<std::int64_t> next_minute_at(const Engine& e, const std::optional<DayWindow>& window,
                                           std::int64_t total) {
  if (!window || !store::open_span_view(e.tracker.open)) return std::nullopt;
  // Adds what is left to the next whole minute. A total of 125,000 ms is 5,000 past a minute, so
  // the result is the span's end plus 55,000. A total on a whole minute waits a full 60,000.
  return e.tracker.open->endedAt + (kMinuteMs - total % kMinuteMs);
}

}  // namespace

std::int64_t today_total_ms(Engine& e) { return today_total_ms(e, e.ports.now()); }

std::int64_t today_total_ms(Engine& e, std::int64_t now) { return total_in(e, store::day_window(store::day_key(now))); }

void Shared::emit(Guard guard) const {
  const std::int64_t now = guard->ports.now();
  emit(std::move(guard), now);
}

void Shared::emit(Guard guard, std::int64_t now) const {
  // Cleared while locked, so a change made after this point is delivered by a later emit.
  guard->changed = false;
  std::string today = store::day_key(now);
  const auto window = store::day_window(today);
  guard->shown_day = window ? *window : DayWindow{.day = std::move(today)};
  Snapshot snap = snapshot(*guard, now);
  const std::int64_t total = total_in(*guard, window);
  guard->next_minute_at = next_minute_at(*guard, window, total);
  guard.unlock();
  host_->changed(snap, total);
}

void Shared::emit_if_changed(Guard guard) const {
  if (!guard->changed) return;
  emit(std::move(guard));
}

void Shared::emit_if_changed(Guard guard, std::int64_t now) const {
  if (!guard->changed) return;
  emit(std::move(guard), now);
}

void Shared::emit_tick(Guard guard, std::int64_t now) const {
  if (guard->changed) {
    emit(std::move(guard), now);
    return;
  }
  const auto& open = guard->tracker.open;
  // There is nothing to report when no minute is pending, no span runs, or the span has not
  // reached the pending minute.
  if (!guard->next_minute_at || !open || open->endedAt < *guard->next_minute_at) return;
  // Without a change the day is still the one last shown: its turn is a change.
  Snapshot snap = snapshot(*guard, now);
  const std::int64_t total = total_in(*guard, guard->shown_day);
  guard->next_minute_at = next_minute_at(*guard, guard->shown_day, total);
  guard.unlock();
  host_->today_advanced(snap, total);
}

void stop(const Shared& shared) {
  auto guard = shared.lock();
  const std::int64_t now = guard->ports.now();
  // The notification follows only if ending the span left changed set.
  store::end_open_span(*guard, false, now);
  shared.emit_if_changed(std::move(guard), now);
}

}  // namespace engine
