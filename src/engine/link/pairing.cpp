#include "engine/link/pairing.hpp"

#include <algorithm>
#include <optional>

#include "api/api.hpp"
#include "api/pairing.hpp"
#include "api/credentials.hpp"
#include "engine/link/server_link.hpp"
#include "engine/link/backfill.hpp"
#include "engine/link/link_time.hpp"
#include "engine/core/store_files.hpp"

namespace engine {

namespace {

bool is_current(const Engine& e, const Pairing& polled) {
  return e.pairing && e.pairing->pairingId == polled.pairingId;
}

// Puts the credential store back as the in-memory link has it, after a token
// was stored for a pairing that nobody waits for any more.
void restore_token_entry(const std::shared_ptr<api::CredentialStore>& credentials,
                         const std::optional<std::string>& token) {
  if (!credentials) return;
  if (token) {
    (void)api::store_device_token(*credentials, *token);
  } else {
    api::delete_device_token(*credentials);
  }
}

}  // namespace

void connect(const Shared& shared) {
  const std::int64_t now = shared.now();
  auto g = shared.lock();
  std::optional<std::string> reopen;
  if (g->pairing && api::pairing_is_live(*g->pairing, now)) reopen = g->pairing->verificationUrl;
  shared.emit_if_changed(std::move(g));
  if (reopen) {
    open_web_url(shared.host(), *reopen);
    return;
  }

  const Api api = api_context(shared, false);
  auto answer = api::request<CreatePairingResponse>(api, api::Method::post, "/pairings",
                                                    api::pairing_request_body(api.device_name, api.version));
  const std::int64_t now2 = shared.now();
  auto g2 = shared.lock();
  if (!answer) {
    g2->sync.lastError = std::string(kCannotReach) + answer.error().message;
    g2->sync.lastErrorAt = now2;
    g2->state_dirty = true;
    g2->changed = true;
    shared.emit_if_changed(std::move(g2));
    return;
  }
  g2->pairing = Pairing{
      .pairingId = answer->pairingId,
      .pollSecret = answer->pollSecret,
      .userCode = answer->userCode,
      .verificationUrl = answer->verificationUrl,
      .expiresAt = answer->expiresAt,
      .intervalSeconds = std::max<std::uint64_t>(answer->intervalSeconds, 1),
      .error = std::nullopt,
  };
  // The interval as received: 0 makes the first poll due at once.
  g2->next_poll_at = after_seconds(now2, answer->intervalSeconds);
  g2->state_dirty = true;
  store::save(*g2);
  g2->changed = true;
  shared.emit_if_changed(std::move(g2));
  open_web_url(shared.host(), answer->verificationUrl);
}

void poll_pairing(const Shared& shared) {
  auto g = shared.lock();
  std::optional<Pairing> copy = g->pairing;
  shared.emit_if_changed(std::move(g));
  if (!copy) return;

  const std::int64_t t = shared.now();
  if (!api::pairing_is_live(*copy, t)) {
    fail_pairing(shared, kPairingExpired, *copy);
    return;
  }
  const Api api = api_context(shared, false);
  auto answer = api::request<ExchangePairingResponse>(api, api::Method::post, api::exchange_path(copy->pairingId),
                                                      api::exchange_body(copy->pollSecret));

  auto g2 = shared.lock();
  if (!is_current(*g2, *copy)) {  // cancelled, or another pairing began meanwhile
    shared.emit_if_changed(std::move(g2));
    return;
  }
  if (answer) {
    if (const auto* approved = std::get_if<ExchangePairingResponse::Approved>(&answer->result)) {
      shared.emit_if_changed(std::move(g2));
      approve_pairing(shared, *copy, *approved);
      return;
    }
  } else if (answer.error().status >= 400 && answer.error().status <= 499) {
    shared.emit_if_changed(std::move(g2));
    fail_pairing(shared, answer.error().code == "pairing_denied" ? kPairingDenied : kPairingExpired, *copy);
    return;
  }
  // Pending, or a failure worth another try: the next poll after the interval.
  g2->next_poll_at = after_seconds(t, copy->intervalSeconds);
  shared.emit_if_changed(std::move(g2));
}

void fail_pairing(const Shared& shared, std::string_view message, const Pairing& polled) {
  auto g = shared.lock();
  if (!is_current(*g, polled)) {
    shared.emit_if_changed(std::move(g));
    return;
  }
  g->pairing = polled;
  g->pairing->error = std::string(message);
  g->state_dirty = true;
  shared.emit(std::move(g));
}

void approve_pairing(const Shared& shared, const Pairing& polled, const ExchangePairingResponse::Approved& answer) {
  auto g = shared.lock();
  const std::string base_url = g->base_url;
  // Built here rather than by api_context: the token is not the engine's yet.
  Api api = client_for(*g, base_url, answer.token);
  const std::shared_ptr<api::CredentialStore> credentials = g->credentials;
  shared.emit_if_changed(std::move(g));

  auto stored = credentials ? api::store_device_token(*credentials, answer.token)
                            : std::unexpected(std::string(api::kKeychainUnavailable));
  if (!stored) {
    // The server forgets the token it just issued, since nobody keeps it.
    (void)api::forget_device(api);
    auto g2 = shared.lock();
    if (is_current(*g2, polled)) g2->pairing->error = stored.error();
    shared.emit(std::move(g2));
    return;
  }

  auto me = api::me(api);

  auto g2 = shared.lock();
  if (!is_current(*g2, polled)) {
    // The user cancelled while the token was being stored: nobody wants this
    // link any more, so the server forgets it and the store keeps the old one.
    const std::optional<std::string> current = g2->device_token;
    shared.emit_if_changed(std::move(g2));
    (void)api::forget_device(api);
    restore_token_entry(credentials, current);
    return;
  }
  const std::int64_t now = shared.now();
  g2->device_token = answer.token;
  if (me) {
    g2->connection = Connection{.baseUrl = base_url, .device = me->device, .userName = me->user.name};
    g2->settings = me->settings;
    g2->next_refresh_at = after(now, kRefreshEveryMs);
  } else {
    g2->connection = Connection{.baseUrl = base_url, .device = answer.device, .userName = ""};
    g2->settings.reset();
    g2->next_refresh_at = 0;
  }
  g2->pairing.reset();
  g2->sync = SyncStatus{};
  backfill_outbox(*g2, now);
  g2->next_flush_at = 0;
  g2->state_dirty = true;
  store::save(*g2);
  g2->changed = true;
  shared.emit_if_changed(std::move(g2));
}

}  // namespace engine
