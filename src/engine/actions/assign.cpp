// Assigning activity to a project: one rule per qualifying target, created on
// the server one after the other, then the projects view reloaded.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "api/api.hpp"
#include "engine/actions/dispatcher.hpp"
#include "engine/actions/assign.hpp"
#include "engine/actions/projects.hpp"
#include "engine/link/server_link.hpp"
#include "engine/core/projects_view.hpp"

namespace engine {

namespace {

constexpr std::array<std::string_view, 3> kRuleSources = {"web", "app", "code"};
// At most this many rules per assignment; targets of other sources do not count.
constexpr int kMaxRules = 4;

bool qualifies(const RuleTarget& t) {
  return std::find(kRuleSources.begin(), kRuleSources.end(), t.source) != kRuleSources.end();
}

// The members in ascending byte order of their names.
std::string rule_body(const RuleTarget& t, const std::string& project_id) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.member("pattern", std::string_view(t.pattern));
  w.member("projectId", std::string_view(project_id));
  w.member("source", std::string_view(t.source));
  w.end_object();
  return out;
}

ProjectsView& view_of(Engine& e) {
  if (!e.projects) e.projects.emplace();
  return *e.projects;
}

bool still_linked(const Shared& shared, const std::optional<std::string>& token) {
  auto g = shared.lock();
  const bool same = g->device_token == token;
  shared.emit_if_changed(std::move(g));
  return same;
}

// Busy from the start of an assignment until its end, whichever way it ends:
// the normal endings clear the flag themselves (finish_assign, or the
// sign-out after a 401) and take it over; any other way out clears it here.
// A view that a sign-out removed meanwhile is not brought back.
class BusyView {
 public:
  explicit BusyView(const Shared& shared) : shared_(shared) { set_projects_busy(shared, true); }
  BusyView(const BusyView&) = delete;
  BusyView& operator=(const BusyView&) = delete;
  ~BusyView() {
    if (!held_) return;
    auto g = shared_.lock();
    if (g->projects && g->projects->busy) {
      g->projects->busy = false;
      g->changed = true;
    }
    shared_.emit_if_changed(std::move(g));
  }
  void handed_over() { held_ = false; }

 private:
  const Shared& shared_;
  bool held_ = true;
};

}  // namespace

void set_projects_busy(const Shared& shared, bool busy) {
  auto g = shared.lock();
  view_of(*g).busy = busy;
  shared.emit(std::move(g));
}

void finish_assign(const Shared& shared, const std::optional<ApiError>& error) {
  auto g = shared.lock();
  ProjectsView& view = view_of(*g);
  view.busy = false;
  if (error) view.error = "Could not assign: " + error->message;
  shared.emit(std::move(g));
}

void assign_project(const Shared& shared, const Action::AssignProject& action) {
  auto g = shared.lock();
  const bool linked = g->connected();
  shared.emit_if_changed(std::move(g));
  if (!linked) return;

  BusyView busy(shared);
  const Api api = api_context(shared, true);
  // Signed out since the link check: nothing to send.
  if (!api.token) return;
  std::optional<ApiError> error;
  int sent = 0;
  for (const RuleTarget& target : action.targets) {
    if (!qualifies(target)) continue;
    if (sent == kMaxRules) break;
    ++sent;
    auto rule = api::request<Rule>(api, api::Method::post, "/rules", rule_body(target, action.projectId));
    if (!rule) {
      error = std::move(rule.error());
      break;
    }
  }
  // Signed out or linked anew while the rules went out: the projects of the
  // old link are not reloaded, and a 401 for its token ends nothing.
  if (!still_linked(shared, api.token)) return;
  busy.handed_over();
  if (error && error->status == 401) {
    set_projects_busy(shared, false);
    record_api_error(shared, std::move(*error));
    return;
  }
  load_projects(shared, true);
  finish_assign(shared, error);
}

}  // namespace engine
