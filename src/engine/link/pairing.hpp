// Linking the device to an account: a pairing asked of the server, confirmed
// by the user in the browser, polled until it is approved, refused or
// expired; on approval the token goes to the credential store and the last
// seven days into the outbox. No step holds the engine lock during a request.
#pragma once

#include <cstdint>
#include <string_view>

#include "api/records.hpp"
#include "engine/core/shared.hpp"
#include "store/state.hpp"

namespace engine {

inline constexpr std::string_view kPairingExpired = "The code expired. Start again.";
inline constexpr std::string_view kPairingDenied = "The connection was denied.";
inline constexpr std::string_view kCannotReach = "Could not reach vemlo: ";

// Reopens a live pairing's page, else asks the server for a new pairing.
void connect(const Shared& shared);

// One exchange poll of the stored pairing (the server loop calls it when one
// is due), its answer applied only while that pairing is still the stored one.
void poll_pairing(const Shared& shared);

// Stores the approved token, fetches the account and connects the device.
void approve_pairing(const Shared& shared, const Pairing& polled, const ExchangePairingResponse::Approved& answer);

// Marks the polled pairing failed, unless the user cancelled it or started
// another one meanwhile.
void fail_pairing(const Shared& shared, std::string_view message, const Pairing& polled);

}  // namespace engine
