#include "common/json.hpp"
#include "engine/snapshot.hpp"
#include "shell/state_answer.hpp"

namespace shell {

// The account's project records join with the server link.
void write_projects(const engine::Snapshot& s, json::Writer& w) {
  w.key("projects");
  w.begin_object();
  w.key("projects");
  w.begin_array();
  w.end_array();
  w.key("rules");
  w.begin_array();
  w.end_array();
  w.member_opt("fetchedAt", s.projects->fetchedAt);
  w.member_opt("error", s.projects->error);
  w.member("busy", s.projects->busy);
  w.end_object();
}

}  // namespace shell
