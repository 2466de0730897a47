// Which channel's offer a check takes when the beta channel was asked too.
#pragma once

#include <optional>

#include "updater/facility.hpp"

namespace updater {

using CheckResult = Result<std::optional<Update>>;

// The stable result stands unless the beta channel offers an update and the
// stable one failed, offered nothing, offered a version that does not parse,
// or offered a lower one (equal versions and an unparsable beta version keep
// stable). A failed beta check counts as no beta offer.
[[nodiscard]] CheckResult choose(CheckResult stable, std::optional<Update> beta);

}  // namespace updater
