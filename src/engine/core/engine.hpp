// The record behind the engine's one lock: the whole stored state plus what
// the running program keeps beside it. Only ever touched through
// engine::Shared::lock; see shared.hpp for the rules every operation follows.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agents/session.hpp"
#include "engine/core/ports.hpp"
#include "engine/core/projects_view.hpp"
#include "observe/browser_access.hpp"
#include "observe/observation.hpp"
#include "store/days.hpp"
#include "store/records.hpp"
#include "store/state.hpp"

namespace api {
class CredentialStore;
}
namespace net {
class ProxyResolver;
}

namespace engine {

using AgentSessions = std::vector<agents::AgentSession>;

// The stored state is the base, so the record's fields are named as in
// state.json (tracker, sessions, prefs, connection, pairing, settings, sync)
// and the whole state is written without a copy.
struct Engine : State {
  Engine() = default;
  explicit Engine(State loaded) : State(std::move(loaded)) {}

  // ---- files and the day cache
  std::filesystem::path data_dir;
  std::filesystem::path history_dir;
  std::vector<Session> outbox;                    // waiting for upload, oldest first
  std::map<std::string, std::vector<Span>> days;  // day key -> spans started that day
  std::set<std::string> dirty_days;               // day files to write at the next save
  bool state_dirty = false;
  bool outbox_dirty = false;
  bool push_soon = false;         // an early upload was asked for ...
  std::int64_t push_soon_at = 0;  // ... not before this time

  // ---- projects (none until the account's projects were asked for)
  std::optional<ProjectsView> projects;

  // ---- the world as the logic sees it; set before the record is shared
  Ports ports = system_ports();

  // ---- identity, set once at start-up
  std::string base_url;
  std::string version;
  std::string device_name;
  std::vector<std::string> own_names;  // samples of these processes are never recorded

  // ---- coding agents: replaced whole by the scanner; empty when none
  AgentSessions agent_sessions;

  // ---- observation
  std::optional<observe::Observation> last_observation;  // none before the first tick
  std::int64_t last_save_at = 0;                         // the tick's last periodic save
  std::map<std::string, BrowserAccess> browser_access;
  bool away = false;        // the last tick found the user idle without a meeting
  bool own_window = false;  // the last tick found one of our own windows in front

  // ---- server link
  std::optional<std::string> device_token;
  // Where the token lives outside memory; set once at start-up. None stands
  // for a system without a credential store.
  std::shared_ptr<api::CredentialStore> credentials;
  // The requests' time-out when not the client's own 20 s; tests shorten it.
  std::optional<std::chrono::milliseconds> request_timeout;
  // The desktop's proxy settings, set once at start-up by the shell; none:
  // the environment's proxy variables, as libcurl reads them.
  std::shared_ptr<const net::ProxyResolver> proxies;
  std::int64_t next_flush_at = 0;
  std::int64_t next_refresh_at = 0;
  std::int64_t next_poll_at = 0;

  // ---- change protocol: a notification is due. Set by every change that does
  // not notify at once; the next emit_if_changed delivers it. A new record
  // starts with it set so the first holder of the lock notifies.
  bool changed = true;
  // The local day whose total the last notification carried; none before the
  // first. Its turn, forwards or back, is a change of its own (see the tick).
  // A day without a window (its midnight skipped) has an empty stretch.
  std::optional<DayWindow> shown_day;
  // The running span's end at which today's total reaches its next whole
  // minute, reckoned from the last total handed to the shell; none while no
  // counted span runs. Between changes only that span's growth moves the
  // total, one to one, so each tick compares a time, not a sum
  // (Shared::emit_tick); everything else that moves it sets changed.
  std::optional<std::int64_t> next_minute_at;

  // Sessions are queued and the server is called with the token only then.
  bool connected() const { return connection.has_value() && device_token.has_value(); }

  const State& state() const { return *this; }

  // Sets changed only when the stored value is new or different.
  void set_browser_access(std::string_view bundle_id, BrowserAccess access);
};

}  // namespace engine
