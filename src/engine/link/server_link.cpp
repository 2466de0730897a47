#include "engine/link/server_link.hpp"

#include "engine/link/disconnect.hpp"

namespace engine {

Api client_for(const Engine& e, const std::string& base_url, std::optional<std::string> token) {
  Api api = api::client(base_url, std::move(token), e.device_name, e.version);
  if (e.request_timeout) api.http_client.timeout = *e.request_timeout;
  api.http_client.proxies = e.proxies;
  return api;
}

Api api_context(const Shared& shared, bool with_token) {
  auto g = shared.lock();
  const std::string& base = with_token && g->connection ? g->connection->baseUrl : g->base_url;
  Api api = client_for(*g, base, with_token ? g->device_token : std::nullopt);
  g.unlock();
  return api;
}

void record_api_error(const Shared& shared, const ApiError& error) {
  if (error.status == 401) {
    if (!detail::disconnect_link(shared, false, error.token)) return;  // the link it was sent for is gone
    auto g = shared.lock();
    g->sync.lastError = std::string(kSignedOut);
    g->sync.lastOkAt.reset();
    g->sync.lastErrorAt = shared.now();
    g->state_dirty = true;
    g->changed = true;
    shared.emit_if_changed(std::move(g));
    return;
  }
  auto g = shared.lock();
  g->sync.lastError = error.message;
  g->sync.lastErrorAt = shared.now();
  g->state_dirty = true;
  shared.emit(std::move(g));
}

void open_web_url(Host& host, std::string_view url, SchemeCase scheme_case) {
  if (url::is_web_address(url, scheme_case)) host.open_url(std::string(url));
}

}  // namespace engine
