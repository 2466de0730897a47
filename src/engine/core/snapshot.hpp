// The complete UI state, copied out of the engine record under the lock, and
// today's tracked total. Both are built only when a notification is due or the
// page asks, never on a plain tick.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/platform_name.hpp"
#include "engine/core/projects_view.hpp"
#include "engine/core/shared.hpp"
#include "observe/browser_access.hpp"
#include "store/records.hpp"
#include "store/state.hpp"

namespace engine {

struct KnownApp {
  std::string bundleId;
  std::string app;
  bool operator==(const KnownApp&) const = default;
};

struct BrowserEntry {
  std::string bundleId;
  std::string app;
  BrowserAccess access = BrowserAccess::unsupported;
  bool operator==(const BrowserEntry&) const = default;
};

struct Snapshot {
  std::string version;
  std::string platform;
  Prefs prefs;
  std::optional<Span> open;  // once the running span counts as tracked
  bool idle = false;
  bool canReadTitles = true;
  std::optional<std::string> observerError;  // never set by this tracker
  std::optional<Connection> connection;      // only with a device token
  std::optional<Pairing> pairing;            // its poll secret left empty
  SyncStatus sync;
  std::uint64_t outboxSize = 0;
  std::optional<TrackerSettings> settings;
  std::vector<KnownApp> knownApps;
  std::vector<BrowserEntry> browsers;
  std::optional<ProjectsView> projects;  // only with a device token
};

// At the given time, or without one at the record's clock.
Snapshot snapshot(Engine& e, std::int64_t now);
Snapshot snapshot(Engine& e);
std::int64_t today_total_ms(Engine& e, std::int64_t now);
std::int64_t today_total_ms(Engine& e);

// The stop hook: ends the running span at now, files it and saves, then notifies.
void stop(const Shared& shared);

}  // namespace engine
