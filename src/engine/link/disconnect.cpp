/*
 * Ends the server link in two locked steps with unlocked work between them. The first step checks
 * that the token is still the one meant and copies the connection state and credential store. The
 * server is then told and the credential entry removed without the lock, so the second step checks
 * again before it clears the link, outbox, settings, sync status and projects, and saves.
 */
#include "engine/link/disconnect.hpp"

#include "api/credentials.hpp"
#include "engine/core/projects_view.hpp"
#include "engine/core/store_files.hpp"
#include "engine/link/server_link.hpp"

namespace engine {

namespace {

// Deletes the token entry. When only the link of one token is being ended, an
// entry that already holds another token (a pairing approved meanwhile) stays.
void delete_entry(api::CredentialStore* store, const std::optional<std::optional<std::string>>& sent_with) {
  if (store == nullptr) return;
  const auto entry = api::token_entry(*store);
  if (!entry) return;
  // Only a specific sent token guards the entry; with no sent_with, or one that carried no token,
  // the entry is removed whatever it holds.
  if (sent_with && *sent_with) {
    const auto held = entry->read();
    if (held && !held->empty() && *held != **sent_with) return;
  }
  (void)entry->remove();
}

}  // namespace

namespace detail {

bool disconnect_link(const Shared& shared, bool notify_server,
                     const std::optional<std::optional<std::string>>& sent_with) {
  bool connected = false;
  std::shared_ptr<api::CredentialStore> store;
  {
    auto g = shared.lock();
    // Without sent_with any link is current; otherwise the held token must equal the one sent, and
    // none equals none.
    const bool current = !sent_with || g->device_token == *sent_with;
    connected = g->connected();
    store = g->credentials;
    shared.emit_if_changed(std::move(g));
    if (!current) return false;
  }

  // The server's answer is ignored: the local link is cleared whether or not it heard.
  if (notify_server && connected) (void)api::forget_device(api_context(shared, true));
  delete_entry(store.get(), sent_with);

  auto g = shared.lock();
  // The token may have changed while unlocked, so the check is repeated before anything is
  // cleared.
  if (sent_with && g->device_token != *sent_with) {
    shared.emit_if_changed(std::move(g));
    return false;
  }
  g->device_token.reset();
  g->outbox.clear();
  g->outbox_dirty = true;
  g->connection.reset();
  g->settings.reset();
  g->sync = SyncStatus{};
  g->projects.reset();
  g->state_dirty = true;
  store::save(*g);
  shared.emit(std::move(g));
  return true;
}

}  // namespace detail

// An empty sent_with makes every check pass, so this always clears the link.
void disconnect(const Shared& shared, bool notify_server) { (void)detail::disconnect_link(shared, notify_server, {}); }

}  // namespace engine
