#include "engine/link/server_loop.hpp"

#include <chrono>

#include "api/api.hpp"
#include "common/wake.hpp"
#include "engine/link/server_link.hpp"
#include "engine/link/link_time.hpp"
#include "engine/link/pairing.hpp"
#include "engine/link/push.hpp"

namespace engine {

namespace {
constexpr auto kPassEvery = std::chrono::seconds(1);
}  // namespace

Due due_at(const Engine& e, std::int64_t now) {
  const bool connected = e.connected();
  return Due{
      .poll = e.pairing && !e.pairing->error && now >= e.next_poll_at,
      .refresh = connected && now >= e.next_refresh_at,
      .upload = connected && (now >= e.next_flush_at || (e.push_soon && now >= e.push_soon_at)),
  };
}

void server_pass(const Shared& shared) {
  const std::int64_t now = shared.now();
  auto g = shared.lock();
  const Due due = due_at(*g, now);
  shared.emit_if_changed(std::move(g));
  if (due.poll) poll_pairing(shared);
  if (due.refresh) refresh_account(shared);
  if (due.upload) push_activity(shared);
}

void server_loop(const Shared& shared, std::stop_token stop) {
  wake::Wake between;
  while (!stop.stop_requested()) {
    server_pass(shared);
    if (between.wait(stop, kPassEvery)) return;
  }
}

void refresh_account(const Shared& shared) {
  auto g = shared.lock();
  const bool connected = g->connected();
  shared.emit_if_changed(std::move(g));
  if (!connected) return;  // without a link there is nobody to ask about

  std::optional<std::string> sent;
  std::expected<MeResponse, ApiError> answer = [&] {
    const Api api = api_context(shared, true);
    sent = api.token;
    return api::me(api);
  }();
  const std::int64_t now = shared.now();

  auto g2 = shared.lock();
  if (g2->device_token != sent) {  // disconnected or paired anew meanwhile
    shared.emit_if_changed(std::move(g2));
    return;
  }
  if (!answer) {
    g2->next_refresh_at = after(now, kRefreshRetryMs);
    shared.emit_if_changed(std::move(g2));
    record_api_error(shared, answer.error());
    return;
  }
  g2->next_refresh_at = after(now, kRefreshEveryMs);
  g2->settings = answer->settings;
  g2->state_dirty = true;
  if (g2->connection) {
    g2->connection->userName = answer->user.name;
    g2->connection->device = answer->device;
    shared.emit(std::move(g2));
  } else {
    g2->changed = true;
    shared.emit_if_changed(std::move(g2));
  }
}

}  // namespace engine
