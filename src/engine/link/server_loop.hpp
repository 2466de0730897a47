// The server thread: once a second it decides what is due, then polls a
// waiting pairing, refreshes the account every hour and uploads the outbox at
// the flush interval or shortly after a span was filed.
#pragma once

#include <stop_token>

#include "engine/core/shared.hpp"

namespace engine {

// What one pass found due, decided together from one look at the record.
struct Due {
  bool poll = false;
  bool refresh = false;
  bool upload = false;
  bool operator==(const Due&) const = default;
};

[[nodiscard]] Due due_at(const Engine& e, std::int64_t now);

// One pass: decide under the lock, then run what is due without it.
void server_pass(const Shared& shared);

// Passes one second apart (after the previous one ended) until stopped.
void server_loop(const Shared& shared, std::stop_token stop = {});

// GET "/me" with the device token; the user name, device and settings are
// applied only while the device still has the token that was sent.
void refresh_account(const Shared& shared);

}  // namespace engine
