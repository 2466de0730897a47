// The engine's side of the server link: the handle every server operation
// starts from, what a failed call leaves for the page, opening web addresses,
// and ending the link.
//
// None of these is called with the engine lock held; each takes it only for
// as long as it reads or changes the record, never across an HTTP call, a
// credential-store call or a call into the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/api.hpp"
#include "engine/core/shared.hpp"
#include "url/web_address.hpp"

namespace engine {

inline constexpr std::string_view kSignedOut = "Signed out by vemlo. Connect again.";

// The handle for one operation, built under the lock. With a token: the
// stored connection's base address (else the application's) and the device
// token when there is one; without: the application's base address and no
// token.
[[nodiscard]] Api api_context(const Shared& shared, bool with_token);

// A handle for that base address and token, with the record's request
// time-out and proxy settings. Called with the lock held.
[[nodiscard]] Api client_for(const Engine& e, const std::string& base_url, std::optional<std::string> token);

// What a failed server call leaves for the page. HTTP 401 signs the device
// out, but only while the token the request carried is still the device
// token: an answer to an older link never ends a newer one.
void record_api_error(const Shared& shared, const ApiError& error);

// Addresses the server hands out (the pairing's page) must write the scheme
// in lower case. The web application's base address is the user's own
// setting (VEMLO_BASE_URL) and is read as the URL standard reads a scheme, in
// any case, so "HTTPS://..." there still opens.
using url::SchemeCase;

// The only way an address from the server or the stored state reaches the
// shell: what url::is_web_address accepts opens, unchanged; nothing else does.
void open_web_url(Host& host, std::string_view url, SchemeCase scheme_case = SchemeCase::lower);

// Ends the link: with notify_server and while connected, revokes the token on
// the server first (the outcome is ignored); deletes the token entry; then
// forgets the token, the outbox, the connection, the settings, the sync status
// and the projects view, saves and notifies.
void disconnect(const Shared& shared, bool notify_server);

}  // namespace engine
