/*
 * Turns one foreground sample into changes to the engine record, all under one lock. tick_locked
 * raises the changed flag for a new title permission or a day turn, saves once the interval has
 * passed, notes whether the program's own window is in front, and, unless paused, takes the active
 * or idle path and closes stale sessions before handing the guard to emit_tick. On the active path
 * an Activity is built from the application identifier, refined by page_step for browsers and
 * agent_step for coding tools, then recorded.
 */
#include "engine/core/tick.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "catalog/known_apps.hpp"
#include "text/unicode.hpp"
#include "text/text.hpp"
#include "engine/core/activity.hpp"
#include "engine/core/page_address.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/store_filing.hpp"
#include "sessions/sessions.hpp"
#include "store/days.hpp"
#include "store/saturating.hpp"
#include "store/span_closing.hpp"
#include "webpage/webpage.hpp"

namespace engine {

namespace {

// The test is strictly greater, so a save comes once at least 15,000 ms have passed since the last
// one.
constexpr std::int64_t kPeriodicSaveMs = 14'999;  // a save once more than this has passed
constexpr double kActiveBelowSeconds = 60.0;
constexpr std::size_t kAppNameUnits = 80;
constexpr std::size_t kTitleUnits = 300;
constexpr std::size_t kPageAddressUnits = 2000;
constexpr std::size_t kPageLabelUnits = 200;
constexpr std::size_t kAgentTitleMinChars = 4;

std::optional<std::string> non_blank(const std::optional<std::string>& s) {
  if (!s || text::trim(*s).empty()) return std::nullopt;
  return s;
}

// Words are maximal runs of letters and digits of the lower-cased title.
bool has_meeting_word(std::string_view title) {
  // A word is checked when a character that is not a letter or digit ends it, and the final check
  // catches a word that runs to the end. Example: "team  sync!" checks "team", "", "sync".
  const std::string lower = unicode::to_lower(title);
  std::string word;
  const auto& meeting_words = catalog::MEETING_WORDS;
  auto is_meeting = [&] { return std::find(meeting_words.begin(), meeting_words.end(), word) != meeting_words.end(); };
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t at = pos;
    // next_char moves pos past one whole character, so the slice from at to pos copies that
    // character's bytes intact.
    if (unicode::is_alnum(unicode::next_char(lower, pos))) {
      word.append(lower, at, pos - at);
    } else {
      if (is_meeting()) return true;
      word.clear();
    }
  }
  return is_meeting();
}

std::string host_key(std::string_view host) {
  std::string key = unicode::to_lower(host);
  if (key.starts_with("www.")) key.erase(0, 4);
  return key;
}

// Fills the activity from the page a browser shows; false without a page.
bool page_step(const Engine& e, const observe::Observation& obs, Activity& a) {
  // The page's own title is preferred for detection and the window title is the fallback; either
  // is normalized first.
  std::optional<std::string> detector_title = obs.page_title ? text::normalize(*obs.page_title) : std::nullopt;
  if (!detector_title && obs.title) detector_title = text::normalize(*obs.title);
  // Each early false leaves the activity exactly as active_path built it.
  if (!obs.url) return false;
  const auto address = page_address(*obs.url);
  if (!address) return false;
  const auto answer = e.ports.detect_page(*address, detector_title.value_or(""));
  if (!answer) return false;
  auto detected = webpage::parse_detected(*answer);
  if (!detected) return false;

  WebContext web = std::move(detected->context);
  web.url = clip(*address, kPageAddressUnits);
  std::optional<std::string> label = clip(detected->label, kPageLabelUnits);
  std::string session_key = detected->sessionKey;
  std::optional<std::string> title = detector_title;

  // Without settings the list is empty and no host is private.
  static const std::vector<std::string> kNone;
  // A private host hides the page: its address becomes the host's private URL, its label and
  // session key become the host, and the title is dropped; only site and category are kept.
  if (is_private_host(detected->host, e.settings ? e.settings->privateDomains : kNone)) {
    web = WebContext{.url = private_page_url(detected->host), .site = web.site, .category = web.category};
    label = detected->host;
    session_key = detected->host;
    title.reset();
  }
  a.context = AppContext{.category = web.category, .web = std::move(web), .label = std::move(label), .code = {}};
  // Example: bundle id "browser.exe" with session key "k" gives the subject "browser.exe|web|k".
  a.subject = a.bundleId + "|web|" + session_key;
  a.title = std::move(title);
  a.kind = SpanKind::web;
  return true;
}

void agent_step(const Engine& e, std::int64_t now, Activity& a) {
  using agents::AgentKind;
  // Which agent kinds are wanted depends on the application: agent desktop apps, then editors and
  // IDEs, then terminals; any other application returns unchanged.
  std::vector<AgentKind> wanted;
  if (catalog::is_agent_desktop_app(a.bundleId)) {
    wanted = {AgentKind::desktop_app};
  } else {
    switch (catalog::lookup_known_app(a.bundleId).kind) {
      case catalog::AppKind::editor:
      case catalog::AppKind::ide: wanted = {AgentKind::editor_extension, AgentKind::command_line}; break;
      case catalog::AppKind::terminal: wanted = {AgentKind::command_line}; break;
      default: return;
    }
  }
  std::vector<const agents::AgentSession*> candidates;
  // Only sessions of a wanted kind updated within kRecentMs of now are candidates.
  for (const auto& s : e.agent_sessions)
    if (std::find(wanted.begin(), wanted.end(), s.kind) != wanted.end() && now - s.updated <= agents::kRecentMs)
      candidates.push_back(&s);
  if (candidates.empty()) return;

  const std::string window_text = a.title ? unicode::to_lower(*a.title) : std::string();
  const agents::AgentSession& chosen = pick_agent_session(candidates, window_text);
  // The subject key prefers the remote, then the repo, then the working folder.
  const std::string& key = chosen.remote ? *chosen.remote : chosen.repo ? *chosen.repo : chosen.cwd;
  a.subject = a.bundleId + "|code|" + unicode::to_lower(key);
  if (chosen.title) a.title = clip(*chosen.title, kTitleUnits);
  a.context.web.reset();
  a.context.label = chosen.repo;
  a.context.code = CodeInfo{.repo = chosen.repo,
                            .remote = chosen.remote,
                            .branch = chosen.branch == "HEAD" ? std::nullopt : chosen.branch,
                            .path = chosen.root ? chosen.root : std::optional(chosen.cwd)};
  a.kind = SpanKind::code;
}

void active_path(Engine& e, const observe::Observation& obs, std::int64_t now) {
  if (e.away) {
    e.away = false;
    e.changed = true;
  }
  // The program's own window records nothing, though leaving away above still happens.
  if (e.own_window) return;
  auto identifier = non_blank(obs.exe);
  if (!identifier) identifier = non_blank(obs.app);
  if (!identifier) return;

  const catalog::KnownAppInfo info = catalog::lookup_known_app(*identifier);
  // The name comes from the catalog, else the non-blank app name, else the identifier itself.
  std::string name = info.name ? std::string(*info.name) : non_blank(obs.app).value_or(*identifier);
  Activity a;
  a.app = clip(name, kAppNameUnits);
  a.bundleId = *identifier;
  a.title = obs.title ? text::normalize(*obs.title) : std::nullopt;
  if (info.category) a.context.category = std::string(*info.category);
  // A meeting needs the microphone in use and a meeting-capable app, plus either its meeting
  // category or a meeting word in the title.
  const bool meeting =
      obs.mic_in_use && info.meeting && (info.category == "meeting" || (a.title && has_meeting_word(*a.title)));
  if (meeting) a.context.category = "meeting";
  a.subject = activity_key(*identifier, meeting);
  a.kind = meeting ? SpanKind::meeting : SpanKind::app;
  a.browser = info.kind == catalog::AppKind::browser;
  // page_step's result is ignored: a page it cannot read leaves the app activity as built.
  if (a.browser) page_step(e, obs, a);
  // Clipped here, after page_step, because page_step can put the page title in place of the window
  // title.
  if (a.title) a.title = clip(*a.title, kTitleUnits);
  // Agent context applies only while the kind is still app, so a meeting or a web page keeps its
  // own kind.
  if (a.kind == SpanKind::app && e.prefs.agentContext) agent_step(e, now, a);
  record_activity(e, std::move(a), now);
}

void idle_path(Engine& e, const observe::Observation& obs, std::int64_t now) {
  // Microphone use by a meeting app counts as activity even while the input is idle, and it clears
  // away the same way the active path does.
  if (obs.mic_in_use && !obs.mic_apps.empty()) {
    // A meeting held without keyboard or mouse.
    const std::string id = *catalog::preferred_meeting_app(obs.mic_apps);
    const auto name = catalog::lookup_known_app(id).name;
    if (e.away) {
      e.away = false;
      e.changed = true;
    }
    record_activity(e,
                    Activity{.app = name ? std::string(*name) : id,
                             .bundleId = id,
                             .subject = activity_key(id, true),
                             .title = std::nullopt,
                             .context = AppContext{.category = "meeting"},
                             .browser = false,
                             .kind = SpanKind::meeting},
                    now);
    return;
  }
  if (!e.away) {
    e.away = true;
    e.changed = true;
  }
  // The running span is ended as idle only once its last end lies more than the idle limit back;
  // sat_sub keeps a huge difference from wrapping into a negative value.
  if (e.tracker.open && store::sat_sub(now, e.tracker.open->endedAt) > store::span_rules(e.settings).idle_limit_ms)
    store::end_open_span(e, true, now);
}

}  // namespace

std::string activity_key(std::string_view identifier, bool meeting) {
  return meeting ? std::string(identifier) + "|meeting" : std::string(identifier);
}

const agents::AgentSession& pick_agent_session(const std::vector<const agents::AgentSession*>& candidates,
                                               std::string_view window_text) {
  const agents::AgentSession* best = nullptr;
  bool best_match = false;
  for (const auto* s : candidates) {
    // A match needs a session title of at least kAgentTitleMinChars characters that appears in the
    // lower-cased window text.
    const bool match = s->title && text::scalar_count(*s->title) >= kAgentTitleMinChars &&
                       window_text.find(unicode::to_lower(*s->title)) != std::string_view::npos;
    // Pairs compare the match first and the update time second, and >= lets a later equal replace
    // an earlier one. Example: (true, 100) beats (false, 200).
    if (!best || std::pair(match, s->updated) >= std::pair(best_match, best->updated)) {
      best = s;
      best_match = match;
    }
  }
  // best is set on the first pass, which holds because candidates is not empty.
  return *best;
}

bool is_private_host(std::string_view host, const std::vector<std::string>& private_domains) {
  const std::string key = host_key(host);
  for (const auto& entry : private_domains) {
    // Each entry is trimmed and lower-cased, and all its leading "*." and "." are removed; an
    // entry left empty matches nothing.
    std::string domain = unicode::to_lower(text::trim(entry));
    while (domain.starts_with("*.")) domain.erase(0, 2);
    while (domain.starts_with(".")) domain.erase(0, 1);
    if (domain.empty()) continue;
    // Example: the domain "site.test" matches "a.site.test", but not "asite.test", because the
    // character before the domain must be a dot.
    if (key == domain ||
        (key.size() > domain.size() && key.ends_with(domain) && key[key.size() - domain.size() - 1] == '.'))
      return true;
  }
  return false;
}

void close_gap_sessions(Engine& e, std::int64_t now) {
  const Span* running = e.tracker.open ? &*e.tracker.open : nullptr;
  auto closed = sessions::close_stale(e.sessions, now, store::session_gap(e.settings), running);
  if (closed.empty()) return;
  e.state_dirty = true;
  store::queue_sessions(e, std::move(closed));
}

namespace {

// Today's total changes at midnight though nothing else moves, and so does it
// when the clock is set back over one. Inside the shown day's window the key
// is not looked at: that is every tick but the few around a turn.
bool day_turned(const Engine& e, std::int64_t now) {
  if (!e.shown_day) return false;  // nothing shown yet: the first notification is due anyway
  // Inside the window the day key is not formatted at all.
  if (now >= e.shown_day->start && now < e.shown_day->end) return false;
  return store::day_key(now) != e.shown_day->day;
}

void tick_locked(const Shared& shared, Guard guard, const observe::Observation& obs, std::int64_t now) {
  Engine& e = *guard;

  // The first sample, or a change in whether titles can be read, marks the record changed.
  if (!e.last_observation || e.last_observation->can_read_titles != obs.can_read_titles) e.changed = true;
  if (day_turned(e, now)) e.changed = true;
  e.last_observation = obs;
  if (obs.exe && obs.browser) e.set_browser_access(*obs.exe, *obs.browser);
  if (now - e.last_save_at > kPeriodicSaveMs) {
    store::save(e);
    e.last_save_at = now;
  }

  const auto& candidate = obs.exe ? obs.exe : obs.app;
  // The window is the program's own when the exe, or the app name if there is no exe, equals an
  // own name ignoring ASCII case.
  const bool own = candidate && std::any_of(e.own_names.begin(), e.own_names.end(),
                                            [&](const std::string& n) { return text::iequals_ascii(*candidate, n); });
  if (own != e.own_window) {
    e.own_window = own;
    e.changed = true;
  }

  // While paused nothing is recorded and no session closes, but the periodic save and the
  // notification still run.
  if (!e.prefs.paused) {
    // Not a number counts as idle.
    if (obs.idle_seconds < kActiveBelowSeconds)
      active_path(e, obs, now);
    else
      idle_path(e, obs, now);
    close_gap_sessions(e, now);
  }
  // The guard moves into emit_tick, which from here on decides when the lock is released.
  shared.emit_tick(std::move(guard), now);
}

}  // namespace

void tick(const Shared& shared, const observe::Observation& obs) {
  auto guard = shared.lock();
  const std::int64_t now = guard->ports.now();  // read under the lock: samples stay in order
  tick_locked(shared, std::move(guard), obs, now);
}

void tick(const Shared& shared, const observe::Observation& obs, std::int64_t now) {
  // The given time is used as is; only the lock is taken here.
  tick_locked(shared, shared.lock(), obs, now);
}

}  // namespace engine
