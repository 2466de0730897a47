#include "api/records.hpp"
#include "common/json.hpp"
#include "engine/core/snapshot.hpp"
#include "shell/state_answer.hpp"

namespace shell {

// Kept apart from the rest of the answer: only this part needs the account's records.
void write_projects(const engine::Snapshot& s, json::Writer& w) {
  w.key("projects");
  w.begin_object();
  w.key("projects");
  w.begin_array();
  for (const Project& p : s.projects->projects) {
    w.begin_object();
    w.member("id", std::string_view(p.id));
    w.member("name", std::string_view(p.name));
    w.member("code", std::string_view(p.code));
    w.member("color", std::string_view(p.color));
    w.key("clientName");
    if (p.clientName) {
      w.string(*p.clientName);
    } else {
      w.null();
    }
    w.end_object();
  }
  w.end_array();
  w.key("rules");
  w.begin_array();
  for (const Rule& r : s.projects->rules) {
    w.begin_object();
    w.member("id", std::string_view(r.id));
    w.member("source", std::string_view(r.source));
    w.member("pattern", std::string_view(r.pattern));
    w.member("projectId", std::string_view(r.projectId));
    w.end_object();
  }
  w.end_array();
  w.member_opt("fetchedAt", s.projects->fetchedAt);
  w.member_opt("error", s.projects->error);
  w.member("busy", s.projects->busy);
  w.end_object();
}

}  // namespace shell
