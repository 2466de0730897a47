#include "engine/actions/dispatcher.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "catalog/known_apps.hpp"
#include "common/detached.hpp"
#include "engine/actions/assign.hpp"
#include "engine/actions/projects.hpp"
#include "engine/link/pairing.hpp"
#include "engine/link/push.hpp"
#include "engine/link/server_link.hpp"
#include "engine/link/server_loop.hpp"
#include "engine/core/snapshot.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/store_filing.hpp"

namespace engine {

namespace {

template <class... F>
struct Arms : F... {
  using F::operator()...;
};

// Marks the stored state dirty, saves it and notifies: the end of every arm
// that changes a preference.
void save_and_emit(const Shared& shared, Guard g) {
  g->state_dirty = true;
  store::save(*g);
  shared.emit(std::move(g));
}

// The span ends at the pause, and nothing is left for the same subject to
// resume afterwards: a resumption counts the gap as work, and time spent
// paused never is, however soon the user goes on. The state saved below
// holds no recent span either, so a restart while paused has none.
void set_paused(const Shared& shared, bool paused, std::int64_t now) {
  auto g = shared.lock();
  if (paused) {
    store::end_open_span(*g, false, now);
    g->tracker.recent.reset();
  }
  g->prefs.paused = paused;
  save_and_emit(shared, std::move(g));
}

// The running application's span ends whichever way the mark goes, so no span
// mixes private and recorded time.
void set_private_app(const Shared& shared, const Action::SetPrivateApp& a, std::int64_t now) {
  auto g = shared.lock();
  if (g->tracker.open && g->tracker.open->bundleId == a.bundleId) store::end_open_span(*g, false, now);
  auto& apps = g->prefs.privateApps;
  std::erase(apps, a.bundleId);
  if (a.is_private) apps.push_back(a.bundleId);
  save_and_emit(shared, std::move(g));
}

// The shell hears of it first, also when the value did not change, so a
// start-at-login entry removed from outside is written again.
void set_launch_at_login(const Shared& shared, bool enabled) {
  shared.host().set_launch_at_login(enabled);
  auto g = shared.lock();
  g->prefs.launchAtLogin = enabled;
  save_and_emit(shared, std::move(g));
}

void set_beta(const Shared& shared, bool enabled) {
  auto g = shared.lock();
  g->prefs.beta = enabled;
  save_and_emit(shared, std::move(g));
  shared.host().beta_changed(enabled);
}

void set_agent_context(const Shared& shared, bool enabled) {
  auto g = shared.lock();
  g->prefs.agentContext = enabled;
  if (!enabled) g->agent_sessions.clear();
  save_and_emit(shared, std::move(g));
}

void cancel_pairing(const Shared& shared) {
  auto g = shared.lock();
  g->pairing.reset();
  g->state_dirty = true;  // written by the next periodic save
  shared.emit(std::move(g));
}

void open_pairing(const Shared& shared) {
  auto g = shared.lock();
  std::optional<std::string> address;
  if (g->pairing) address = g->pairing->verificationUrl;
  shared.emit_if_changed(std::move(g));
  if (address) open_web_url(shared.host(), *address);
}

// Also the stored and configured base addresses go through the scheme test:
// a state file or the environment must not be able to open a file or a
// program by name.
void open_vemlo(const Shared& shared) { open_web_url(shared.host(), web_base_url(shared), SchemeCase::any); }

void open_today(const Shared& shared, const std::string& day) {
  if (!has_day_key_form(day)) return;
  std::string base = web_base_url(shared);
  while (!base.empty() && base.back() == '/') base.pop_back();
  open_web_url(shared.host(), base + "/app/today?day=" + day, SchemeCase::any);
}

void clear_history(const Shared& shared) {
  auto g = shared.lock();
  store::clear_history(*g);
  shared.emit(std::move(g));
}

void request_browser_access(const Shared& shared, std::string bundle_id) {
  spawn_detached(
      [shared, bundle_id = std::move(bundle_id)]() mutable { record_browser_access(shared, std::move(bundle_id)); });
}

// Only while linked: without a token the server answers 401, which would
// show a sign-out that never happened.
void sync_now(const Shared& shared) {
  auto g = shared.lock();
  const bool connected = g->connected();
  shared.emit_if_changed(std::move(g));
  if (!connected) return;
  refresh_account(shared);
  push_activity(shared);
}

}  // namespace

void act(const Shared& shared, Action action) {
  const std::int64_t now = shared.now();
  std::visit(Arms{
                 [&](Action::Connect&) { connect(shared); },
                 [&](Action::CancelPairing&) { cancel_pairing(shared); },
                 [&](Action::OpenPairing&) { open_pairing(shared); },
                 [&](Action::Disconnect&) { disconnect(shared, true); },
                 [&](Action::SyncNow&) { sync_now(shared); },
                 [&](Action::SetPaused& a) { set_paused(shared, a.paused, now); },
                 [&](Action::SetPrivateApp& a) { set_private_app(shared, a, now); },
                 [&](Action::SetLaunchAtLogin& a) { set_launch_at_login(shared, a.enabled); },
                 [&](Action::SetBeta& a) { set_beta(shared, a.enabled); },
                 [&](Action::CheckUpdates&) { shared.host().check_updates(); },
                 [&](Action::SetAgentContext& a) { set_agent_context(shared, a.enabled); },
                 [&](Action::RequestAccessibility&) {},
                 [&](Action::RequestBrowserAccess& a) { request_browser_access(shared, std::move(a.bundleId)); },
                 [&](Action::OpenVemlo&) { open_vemlo(shared); },
                 [&](Action::OpenToday& a) { open_today(shared, a.day); },
                 [&](Action::ClearHistory&) { clear_history(shared); },
                 [&](Action::LoadProjects&) { load_projects(shared, false); },
                 [&](Action::AssignProject& a) { assign_project(shared, a); },
             },
             action.value);
}

std::string web_base_url(const Shared& shared) {
  auto g = shared.lock();
  std::string base = g->connection ? g->connection->baseUrl : g->base_url;
  shared.emit_if_changed(std::move(g));
  return base;
}

void record_browser_access(Shared shared, std::string bundle_id) {
  const BrowserAccess access =
      catalog::is_supported_browser(bundle_id) ? BrowserAccess::granted : BrowserAccess::unsupported;
  auto g = shared.lock();
  g->set_browser_access(bundle_id, access);
  shared.emit_if_changed(std::move(g));
}

bool has_day_key_form(std::string_view day) {
  if (day.size() != 10) return false;
  for (std::size_t i = 0; i < day.size(); ++i) {
    const bool ok = (i == 4 || i == 7) ? day[i] == '-' : (day[i] >= '0' && day[i] <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace engine
