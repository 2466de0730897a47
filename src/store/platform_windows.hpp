// The rules of the Windows store layer that tests reach without changing the
// machine's settings.
#pragma once

#include <windows.h>

namespace store::platform {

// A year's zone rules as the user set the clock: with "adjust for daylight
// saving time automatically" off, the clock stays on standard time all year,
// whatever the zone's rules for the year say.
TIME_ZONE_INFORMATION follow_daylight_choice(TIME_ZONE_INFORMATION rules, bool daylight_disabled);

}  // namespace store::platform
