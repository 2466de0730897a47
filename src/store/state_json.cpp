#include "store/state_json.hpp"

#include "store/files.hpp"
#include "store/record_json.hpp"

namespace store {

using json::Field;
using json::nested;
using json::plain;
using json::Presence;
using json::Result;
using json::Value;

namespace {

Result<std::optional<Span>> de_optional_span(const Value& v) {
  if (v.IsNull()) return std::optional<Span>{};
  auto s = de_span(v);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::optional<Span>(std::move(*s));
}

const Field<TrackerState> kTrackerFields[] = {
    {"open", Presence::optional, nested<TrackerState, &TrackerState::open, de_optional_span>},
    {"recent", Presence::optional, nested<TrackerState, &TrackerState::recent, de_optional_span>},
};

const Field<Sessions> kSessionsFields[] = {
    {"open", Presence::defaulted, nested<Sessions, &Sessions::open, de_sessions>},
    {"carry", Presence::defaulted, nested<Sessions, &Sessions::carry, de_carry>},
};

const Field<Prefs> kPrefsFields[] = {
    {"paused", Presence::defaulted, plain<Prefs, &Prefs::paused>},
    {"privateApps", Presence::defaulted, plain<Prefs, &Prefs::privateApps>},
    {"launchAtLogin", Presence::defaulted, plain<Prefs, &Prefs::launchAtLogin>},
    {"beta", Presence::defaulted, plain<Prefs, &Prefs::beta>},
    {"agentContext", Presence::defaulted, plain<Prefs, &Prefs::agentContext>},
};

const Field<Device> kDeviceFields[] = {
    {"id", Presence::required, plain<Device, &Device::id>},
    {"kind", Presence::required, plain<Device, &Device::kind>},
    {"name", Presence::required, plain<Device, &Device::name>},
    {"createdAt", Presence::required, plain<Device, &Device::createdAt>},
};

const Field<Connection> kConnectionFields[] = {
    {"baseUrl", Presence::required, plain<Connection, &Connection::baseUrl>},
    {"device", Presence::required, nested<Connection, &Connection::device, de_device>},
    {"userName", Presence::required, plain<Connection, &Connection::userName>},
};

const Field<Pairing> kPairingFields[] = {
    {"pairingId", Presence::required, plain<Pairing, &Pairing::pairingId>},
    {"pollSecret", Presence::required, plain<Pairing, &Pairing::pollSecret>},
    {"userCode", Presence::required, plain<Pairing, &Pairing::userCode>},
    {"verificationUrl", Presence::required, plain<Pairing, &Pairing::verificationUrl>},
    {"expiresAt", Presence::required, plain<Pairing, &Pairing::expiresAt>},
    {"intervalSeconds", Presence::required, plain<Pairing, &Pairing::intervalSeconds>},
    {"error", Presence::defaulted, plain<Pairing, &Pairing::error>},
};

const Field<TrackerSettings> kSettingsFields[] = {
    {"privateDomains", Presence::required, plain<TrackerSettings, &TrackerSettings::privateDomains>},
    {"flushIntervalSeconds", Presence::required, plain<TrackerSettings, &TrackerSettings::flushIntervalSeconds>},
    {"idleTimeoutSeconds", Presence::required, plain<TrackerSettings, &TrackerSettings::idleTimeoutSeconds>},
    {"sessionGapSeconds", Presence::defaulted, plain<TrackerSettings, &TrackerSettings::sessionGapSeconds>},
};

const Field<SyncStatus> kSyncFields[] = {
    {"lastOkAt", Presence::defaulted, plain<SyncStatus, &SyncStatus::lastOkAt>},
    {"lastError", Presence::defaulted, plain<SyncStatus, &SyncStatus::lastError>},
    {"lastErrorAt", Presence::defaulted, plain<SyncStatus, &SyncStatus::lastErrorAt>},
};

const Field<State> kStateFields[] = {
    {"tracker", Presence::defaulted, nested<State, &State::tracker, de_tracker_state>},
    {"sessions", Presence::defaulted, nested<State, &State::sessions, de_sessions_state>},
    {"prefs", Presence::defaulted, nested<State, &State::prefs, de_prefs>},
    {"connection", Presence::defaulted, nested<State, &State::connection, de_connection>},
    {"pairing", Presence::defaulted, nested<State, &State::pairing, de_pairing>},
    {"settings", Presence::defaulted, nested<State, &State::settings, de_tracker_settings>},
    {"sync", Presence::defaulted, nested<State, &State::sync, de_sync_status>},
};

void ser_optional_span(std::string_view name, const std::optional<Span>& s, json::Writer& w) {
  w.key(name);
  if (s)
    ser_span(*s, w);
  else
    w.null();
}

}  // namespace

Result<TrackerState> de_tracker_state(const Value& v) { return json::read_record(v, "TrackerState", kTrackerFields); }

Result<std::map<std::string, CarryEntry>> de_carry(const Value& v) {
  if (!v.IsObject()) return json::fail("carry: expected an object");
  std::map<std::string, CarryEntry> carry;
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    const Value& e = m->value;
    CarryEntry entry;
    if (!e.IsArray() || e.Size() != 2 || !json::read_value(e[0], entry.spanId) || !json::read_value(e[1], entry.end))
      return json::fail("carry: \"" + std::string(json::as_view(m->name)) + "\" must be [span id, end]");
    // A key given twice ends with its later value.
    carry.insert_or_assign(std::string(json::as_view(m->name)), std::move(entry));
  }
  return carry;
}

Result<Sessions> de_sessions_state(const Value& v) { return json::read_record(v, "Sessions", kSessionsFields); }
Result<Prefs> de_prefs(const Value& v) { return json::read_record(v, "Prefs", kPrefsFields); }
Result<Device> de_device(const Value& v) { return json::read_record(v, "Device", kDeviceFields); }
Result<std::optional<Connection>> de_connection(const Value& v) {
  return json::read_optional_record(v, "Connection", kConnectionFields);
}
Result<std::optional<Pairing>> de_pairing(const Value& v) {
  return json::read_optional_record(v, "Pairing", kPairingFields);
}
Result<std::optional<TrackerSettings>> de_tracker_settings(const Value& v) {
  return json::read_optional_record(v, "TrackerSettings", kSettingsFields);
}
Result<SyncStatus> de_sync_status(const Value& v) { return json::read_record(v, "SyncStatus", kSyncFields); }
Result<State> de_state(const Value& v) { return json::read_record(v, "State", kStateFields); }

Result<State> parse_state(std::string_view text) { return read_stored(text, de_state); }

// ---- writing -------------------------------------------------------------

void ser_prefs(const Prefs& p, json::Writer& w) {
  w.key("prefs");
  w.begin_object();
  w.member("paused", p.paused);
  w.string_list("privateApps", p.privateApps);
  w.member("launchAtLogin", p.launchAtLogin);
  w.member("beta", p.beta);
  w.member("agentContext", p.agentContext);
  w.end_object();
}

void ser_device_object(const Device& d, json::Writer& w) {
  w.begin_object();
  w.member("id", std::string_view(d.id));
  w.member("kind", std::string_view(d.kind));
  w.member("name", std::string_view(d.name));
  w.member("createdAt", std::string_view(d.createdAt));
  w.end_object();
}

void ser_connection(const std::optional<Connection>& c, json::Writer& w) {
  w.key("connection");
  if (!c) return w.null();
  w.begin_object();
  w.member("baseUrl", std::string_view(c->baseUrl));
  w.key("device");
  ser_device_object(c->device, w);
  w.member("userName", std::string_view(c->userName));
  w.end_object();
}

void ser_pairing(const std::optional<Pairing>& p, json::Writer& w) {
  w.key("pairing");
  if (!p) return w.null();
  w.begin_object();
  w.member("pairingId", std::string_view(p->pairingId));
  w.member("pollSecret", std::string_view(""));  // never leaves memory
  w.member("userCode", std::string_view(p->userCode));
  w.member("verificationUrl", std::string_view(p->verificationUrl));
  w.member("expiresAt", std::string_view(p->expiresAt));
  w.member_u64("intervalSeconds", p->intervalSeconds);
  w.member_opt("error", p->error);
  w.end_object();
}

void ser_settings_object(const TrackerSettings& s, json::Writer& w) {
  w.begin_object();
  w.string_list("privateDomains", s.privateDomains);
  w.member_u64("flushIntervalSeconds", s.flushIntervalSeconds);
  w.member_u64("idleTimeoutSeconds", s.idleTimeoutSeconds);
  if (s.sessionGapSeconds) w.member_u64("sessionGapSeconds", *s.sessionGapSeconds);
  w.end_object();
}

void ser_settings(const std::optional<TrackerSettings>& s, json::Writer& w) {
  w.key("settings");
  if (!s) return w.null();
  ser_settings_object(*s, w);
}

void ser_sync(const SyncStatus& s, json::Writer& w) {
  w.key("sync");
  w.begin_object();
  w.member_opt("lastOkAt", s.lastOkAt);
  w.member_opt("lastError", s.lastError);
  w.member_opt("lastErrorAt", s.lastErrorAt);
  w.end_object();
}

void ser_state(const State& st, json::Writer& w) {
  w.begin_object();
  w.key("tracker");
  w.begin_object();
  ser_optional_span("open", st.tracker.open, w);
  ser_optional_span("recent", st.tracker.recent, w);
  w.end_object();
  w.key("sessions");
  w.begin_object();
  w.key("open");
  ser_sessions(st.sessions.open, w);
  w.key("carry");
  w.begin_object();
  for (const auto& [key, entry] : st.sessions.carry) {
    w.key(key);
    w.begin_array();
    w.string(entry.spanId);
    w.i64(entry.end);
    w.end_array();
  }
  w.end_object();
  w.end_object();
  ser_prefs(st.prefs, w);
  ser_connection(st.connection, w);
  ser_pairing(st.pairing, w);
  ser_settings(st.settings, w);
  ser_sync(st.sync, w);
  w.end_object();
}

std::string write_state(const State& state) {
  std::string out;
  out.reserve(128);
  json::Writer w(out);
  ser_state(state, w);
  return out;
}

}  // namespace store
