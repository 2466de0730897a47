// Local days: the key that names a day, the stretch of real time a day
// covers, the day-file reader and the part of the running span that already
// counts as tracked. Local time follows the system's time-zone rules, each
// year by its own (store/platform.hpp: the C library's and TZ on Linux).
// The operations on the engine's day cache live in engine/core/store_days.hpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "store/records.hpp"

// The real time a local calendar day covers.
struct DayWindow {
  std::string day;         // the canonical day key
  std::string previous;    // the key of the calendar day before
  std::int64_t start = 0;  // Unix ms at which the local clock shows 00:00 of the day
  std::int64_t end = 0;    // the same for the next day
  bool operator==(const DayWindow&) const = default;
};

namespace store {

using ::kDayMs;

// The local date of an instant as "%Y-%m-%d" (2026-03-08); the empty text for
// an instant outside the years -262143 to 262143. Keys of the years 1000 to
// 9999 sort bytewise in calendar order.
std::string day_key(std::int64_t instant_ms);

// Parses "%Y-%m-%d" leniently (2026-3-8, white space before a number) and
// finds the day's two local midnights. None for a text that is no date, and
// for a day whose midnight (or the next one) the local clock skips.
std::optional<DayWindow> day_window(std::string_view key_text);

// Whether the text is a day key exactly as day_key writes it ("2026-03-08",
// not "2026-3-8"), of a date that exists.
bool is_day_key(std::string_view text);

// The text of a day file: a JSON array of spans. None when it is anything
// else; one bad element makes the whole text count.
std::optional<std::vector<Span>> parse_spans(std::string_view text);

// The running span as far as it already counts as tracked: a copy once it has
// lasted the minimum span length, else none.
std::optional<Span> open_span_view(const std::optional<Span>& running);

}  // namespace store
