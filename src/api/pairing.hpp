// The pairing's texts and rules that need no network: whether a stored
// pairing can still be approved, and the bodies and path of its requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/state.hpp"

namespace api {

// False once the pairing failed or its expiry has passed; an expiry that is
// no RFC 3339 instant counts as live, so the server decides.
[[nodiscard]] bool pairing_is_live(const Pairing& pairing, std::int64_t now);

// POST "/pairings": {"client":{"kind":"desktop","name":...,"version":...}}.
[[nodiscard]] std::string pairing_request_body(std::string_view device_name, std::string_view version);

// "/pairings/{id}/exchange", the id percent-encoded as one path segment so
// that whatever the server calls a pairing stays inside its own path.
[[nodiscard]] std::string exchange_path(std::string_view pairing_id);
// {"pollSecret":...}
[[nodiscard]] std::string exchange_body(std::string_view poll_secret);

}  // namespace api
