// Instants as RFC 3339 text: the form uploaded spans carry, and the reading
// of the server's expiry times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace api {

// YYYY-MM-DDTHH:MM:SS.mmmZ in UTC. Instants outside the years 0000 to 9999,
// which the four-digit form cannot hold, are written as the Unix epoch.
[[nodiscard]] std::string rfc3339_utc(std::int64_t ms);

// Unix ms of an RFC 3339 instant (date, "T", "t" or a blank, time, optional
// fraction cut to whole milliseconds, "Z" or a numeric offset); none when the
// text is not one.
[[nodiscard]] std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text);

}  // namespace api
