/*
 * Checks the clock helpers against the system clock: now_ms falls between two readings of the wall
 * clock floored to milliseconds, unix_ms truncates microseconds rather than rounding them, and a
 * time point before the Unix epoch ends the process.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "common/clock.hpp"

namespace {

using std::chrono::system_clock;
using us = std::chrono::microseconds;

TEST(Clock, NowIsTheSystemWallClockInMilliseconds) {
  const auto before = std::chrono::floor<std::chrono::milliseconds>(system_clock::now().time_since_epoch()).count();
  const auto now = now_ms();
  const auto after = std::chrono::floor<std::chrono::milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST(Clock, DropsTheSubMillisecondPart) {
  EXPECT_EQ(unix_ms(system_clock::time_point(us(0))), 0);
  EXPECT_EQ(unix_ms(system_clock::time_point(us(1999))), 1);
  // 123,999 microseconds past the second gives 123 ms, not 124: the sub-millisecond part is
  // dropped.
  EXPECT_EQ(unix_ms(system_clock::time_point(us(1'773'000'000'123'999))), 1'773'000'000'123);
}

TEST(ClockDeathTest, AClockBeforeTheEpochIsFatal) {
  EXPECT_DEATH(unix_ms(system_clock::time_point(us(-1))), "system time before Unix epoch");
}

}  // namespace
