// JSON form of the stored state. The writers of prefs, connection, pairing,
// settings and sync also serve the page's state answer.
#pragma once

#include <string>

#include "common/json.hpp"
#include "store/state.hpp"

namespace store {

void ser_prefs(const Prefs& prefs, json::Writer& w);                          // member "prefs"
void ser_connection(const std::optional<Connection>& c, json::Writer& w);     // member "connection"
void ser_pairing(const std::optional<Pairing>& p, json::Writer& w);           // member "pairing"
void ser_settings(const std::optional<TrackerSettings>& s, json::Writer& w);  // member "settings"
void ser_sync(const SyncStatus& s, json::Writer& w);                          // member "sync"
void ser_device_object(const Device& d, json::Writer& w);
void ser_settings_object(const TrackerSettings& s, json::Writer& w);
void ser_state(const State& state, json::Writer& w);

json::Result<TrackerState> de_tracker_state(const json::Value& v);
json::Result<std::map<std::string, CarryEntry>> de_carry(const json::Value& v);
json::Result<Sessions> de_sessions_state(const json::Value& v);
json::Result<Prefs> de_prefs(const json::Value& v);
json::Result<Device> de_device(const json::Value& v);
json::Result<std::optional<Connection>> de_connection(const json::Value& v);
json::Result<std::optional<Pairing>> de_pairing(const json::Value& v);
json::Result<std::optional<TrackerSettings>> de_tracker_settings(const json::Value& v);
json::Result<SyncStatus> de_sync_status(const json::Value& v);
json::Result<State> de_state(const json::Value& v);

// The whole state.json text, read by the stored-file rules, without the
// loader's clean-up.
json::Result<State> parse_state(std::string_view text);
std::string write_state(const State& state);

}  // namespace store
