// The program's one wall clock.
#pragma once

#include <chrono>
#include <cstdint>

// Unix milliseconds of a wall-clock instant, the sub-millisecond part dropped.
// An instant before 1970 is fatal: every time the program keeps is positive.
std::int64_t unix_ms(std::chrono::system_clock::time_point t);

// The current wall-clock time in Unix milliseconds. Not monotonic: it follows
// changes of the system clock, and the callers cope with a clock that goes back.
std::int64_t now_ms();
