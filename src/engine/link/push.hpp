// Uploading the outbox: passes of batches, each POSTed to "/activity" without
// the engine lock, and the answer applied to the record it was asked for.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/shared.hpp"
#include "store/records.hpp"

namespace engine {

// What the sync status says while the server puts sessions off.
inline constexpr std::string_view kClockAheadMessage =
    "The clock on this computer is ahead. vemlo takes the newest sessions once it catches up.";
inline constexpr std::string_view kSkipMessagePrefix = "vemlo did not accept one session, it was skipped: ";

// Up to 30 passes from the front of the outbox, until a pass takes the whole
// outbox or a request fails. Sends nothing while the device is not connected.
void push_activity(const Shared& shared);

// Trims the outbox by one pass's answers, sets the sync status, saves and
// notifies. `token` is the device token the pass was sent with: when the
// device has another one now (or none), the answer belongs to an older link
// and nothing is applied; false then.
bool apply_push_result(const Shared& shared, const std::vector<Session>& sent,
                       const std::set<std::string>& in_future_ids, const std::set<std::string>& refused_ids,
                       const std::optional<std::string>& note, const std::optional<std::string>& token);

}  // namespace engine
