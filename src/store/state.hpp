// The stored tracker state: everything kept in state.json.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/records.hpp"

struct TrackerState {
  std::optional<Span> open;    // the running span
  std::optional<Span> recent;  // the last span that ended without idleness
  bool operator==(const TrackerState&) const = default;
};

// What of a span already went into a closed session of its key.
struct CarryEntry {
  std::string spanId;
  std::int64_t end = 0;
  bool operator==(const CarryEntry&) const = default;
};

struct Sessions {
  std::vector<Session> open;                // in the order they were started
  std::map<std::string, CarryEntry> carry;  // std::less<std::string> is bytewise order
  bool operator==(const Sessions&) const = default;
};

struct Prefs {
  bool paused = false;
  std::vector<std::string> privateApps;
  bool launchAtLogin = true;
  bool beta = false;
  bool agentContext = true;
  bool operator==(const Prefs&) const = default;
};

struct Device {
  std::string id;
  std::string kind;
  std::string name;
  std::string createdAt;
  bool operator==(const Device&) const = default;
};

struct Connection {
  std::string baseUrl;
  Device device;
  std::string userName;
  bool operator==(const Connection&) const = default;
};

struct Pairing {
  std::string pairingId;
  std::string pollSecret;  // held in memory only: every writer puts "" in its place
  std::string userCode;
  std::string verificationUrl;
  std::string expiresAt;
  std::uint64_t intervalSeconds = 0;
  std::optional<std::string> error;
  bool operator==(const Pairing&) const = default;
};

struct TrackerSettings {
  std::vector<std::string> privateDomains;
  std::uint64_t flushIntervalSeconds = 0;
  std::uint64_t idleTimeoutSeconds = 0;
  std::optional<std::uint64_t> sessionGapSeconds;
  bool operator==(const TrackerSettings&) const = default;
};

struct SyncStatus {
  std::optional<std::int64_t> lastOkAt;
  std::optional<std::string> lastError;
  std::optional<std::int64_t> lastErrorAt;
  bool operator==(const SyncStatus&) const = default;
};

struct State {
  TrackerState tracker;
  Sessions sessions;
  Prefs prefs;
  std::optional<Connection> connection;
  std::optional<Pairing> pairing;
  std::optional<TrackerSettings> settings;
  SyncStatus sync;
  bool operator==(const State&) const = default;
};
