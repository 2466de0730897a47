#include "shell/state_answer.hpp"

#include "common/json.hpp"
#include "engine/core/snapshot.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"

namespace shell {

std::string state_answer(const engine::Snapshot& s) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.member("version", std::string_view(s.version));
  w.member("platform", std::string_view(s.platform));
  store::ser_prefs(s.prefs, w);
  w.key("open");
  if (s.open) {
    store::ser_span(*s.open, w);
  } else {
    w.null();
  }
  w.member("idle", s.idle);
  w.member("canReadTitles", s.canReadTitles);
  w.member_opt("observerError", s.observerError);
  store::ser_connection(s.connection, w);
  store::ser_pairing(s.pairing, w);
  store::ser_sync(s.sync, w);
  w.member_u64("outboxSize", s.outboxSize);
  store::ser_settings(s.settings, w);
  w.key("knownApps");
  w.begin_array();
  for (const auto& a : s.knownApps) {
    w.begin_object();
    w.member("bundleId", std::string_view(a.bundleId));
    w.member("app", std::string_view(a.app));
    w.end_object();
  }
  w.end_array();
  w.key("browsers");
  w.begin_array();
  for (const auto& b : s.browsers) {
    w.begin_object();
    w.member("bundleId", std::string_view(b.bundleId));
    w.member("app", std::string_view(b.app));
    w.member("access", browser_access_text(b.access));
    w.end_object();
  }
  w.end_array();
  if (s.projects) write_projects(s, w);
  w.end_object();
  return out;
}

}  // namespace shell
