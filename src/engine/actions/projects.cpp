#include "engine/actions/projects.hpp"

#include <optional>
#include <utility>

#include "api/api.hpp"
#include "common/json_value.hpp"
#include "engine/actions/dispatcher.hpp"
#include "engine/link/server_link.hpp"
#include "engine/core/projects_view.hpp"

namespace engine {

namespace {

// Projects may be loaded again this long after the last load, failed or not.
constexpr std::int64_t kProjectsStaleMs = 60'000;

bool due(const Engine& e, bool force, std::int64_t now) {
  if (!e.connected()) return false;
  if (force || !e.projects || !e.projects->fetchedAt) return true;
  return now - *e.projects->fetchedAt >= kProjectsStaleMs;
}

}  // namespace

void load_projects(const Shared& shared, bool force) {
  const std::int64_t now = shared.now();
  auto g = shared.lock();
  const bool load = due(*g, force, now);
  shared.emit_if_changed(std::move(g));
  if (!load) return;

  const Api api = api_context(shared, true);
  // Signed out since the decision: a request without the token would only
  // come back 401 and read as a sign-out by the server.
  if (!api.token) return;
  auto projects = api::request<ListProjectsResponse>(api, api::Method::get, "/projects");
  std::optional<ApiError> error;
  std::optional<ListRulesResponse> rules;
  if (!projects) {
    error = std::move(projects.error());
  } else if (auto r = api::request<ListRulesResponse>(api, api::Method::get, "/rules"); !r) {
    error = std::move(r.error());
  } else {
    rules = std::move(*r);
  }
  if (error && error->status == 401) {
    record_api_error(shared, std::move(*error));
    return;
  }

  auto applied = shared.lock();
  // An answer for a link that was dropped or replaced meanwhile is not this
  // link's: it must not fill or blame the new one's view.
  if (applied->device_token != api.token) {
    shared.emit_if_changed(std::move(applied));
    return;
  }
  if (!applied->projects) applied->projects.emplace();
  ProjectsView& view = *applied->projects;
  view.fetchedAt = shared.now();
  if (error) {
    view.error = std::move(error->message);
  } else {
    view.projects = std::move(projects->projects);
    view.rules = std::move(rules->rules);
    view.error.reset();
  }
  shared.emit(std::move(applied));
}

}  // namespace engine

std::expected<std::string, std::string> fetch_blocks(const engine::Shared& shared, std::string_view day) {
  if (!engine::has_day_key_form(day)) return std::unexpected("Invalid day");
  auto g = shared.lock();
  const bool linked = g->connected();
  shared.emit_if_changed(std::move(g));
  if (!linked) return std::unexpected("not-connected");

  const Api api = engine::api_context(shared, true);
  if (!api.token) return std::unexpected("not-connected");
  auto answer = api::request_json(api, api::Method::get, "/blocks?day=" + std::string(day));
  if (!answer) {
    std::string message = answer.error().message;
    if (answer.error().status == 401) engine::record_api_error(shared, std::move(answer.error()));
    return std::unexpected(std::move(message));
  }
  return json::compact(answer->get(), json::KeyOrder::sorted);
}
