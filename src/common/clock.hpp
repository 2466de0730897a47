// The program's one wall clock.
#pragma once

#include <chrono>
#include <cstdint>

// The length of a day of real time (not a local calendar day, which may be
// shorter or longer around a clock change).
inline constexpr std::int64_t kDayMs = 86'400'000;

// Unix milliseconds of a wall-clock instant, the sub-millisecond part dropped.
// An instant before 1970 is fatal: every time the program keeps is positive.
std::int64_t unix_ms(std::chrono::system_clock::time_point t);

// The current wall-clock time in Unix milliseconds. Not monotonic: it follows
// changes of the system clock, and the callers cope with a clock that goes back.
std::int64_t now_ms();
