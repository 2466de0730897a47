// Ending the link, with the check that keeps a late answer from ending a
// newer one.
#pragma once

#include <optional>
#include <string>

#include "engine/core/shared.hpp"

namespace engine::detail {

// disconnect, for the link of one token only. With sent_with given (the token a
// request carried, or none for a request without one), nothing is undone when
// the device token has changed meanwhile, and a credential that holds another
// token is left alone. Returns whether the link was cleared.
bool disconnect_link(const Shared& shared, bool notify_server,
                     const std::optional<std::optional<std::string>>& sent_with);

}  // namespace engine::detail
