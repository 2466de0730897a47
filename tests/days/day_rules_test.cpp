// Day keys and day windows under real and made-up time zones, each set in this
// process through TZ: ordinary days, 23- and 25-hour days, and clocks that
// jump at, across or over midnight.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/days.hpp"
#include "support/time_zone.hpp"

namespace {

using support::kBackAcrossMidnight;
using support::kJumpOverMidnight;
using support::ScopedTimeZone;
using support::utc_ms;

constexpr std::int64_t kHour = 3'600'000;

struct KeyCase {
  const char* tz;
  std::int64_t midnight;  // an instant at which the local clock shows 00:00:00.000
  const char* before;     // the key one millisecond earlier
  const char* at;
};

TEST(DayKey, ConsecutiveKeysAcrossLocalMidnight) {
  const KeyCase cases[] = {
      {"UTC", utc_ms(2026, 3, 8), "2026-03-07", "2026-03-08"},
      {"Europe/Berlin", utc_ms(2026, 3, 7, 23), "2026-03-07", "2026-03-08"},
      {"Europe/Berlin", utc_ms(2026, 3, 28, 23), "2026-03-28", "2026-03-29"},   // a 23-hour day starts
      {"Europe/Berlin", utc_ms(2026, 10, 25, 23), "2026-10-25", "2026-10-26"},  // a 25-hour day ends
      {"Europe/Berlin", utc_ms(2026, 12, 31, 23), "2026-12-31", "2027-01-01"},
      {"America/Santiago", utc_ms(2026, 9, 6, 4), "2026-09-05", "2026-09-06"},  // 00:00 jumps to 01:00
      {"America/Santiago", utc_ms(2026, 4, 6, 4), "2026-04-05", "2026-04-06"},
      {"America/Havana", utc_ms(2026, 3, 8, 5), "2026-03-07", "2026-03-08"},   // 00:00 jumps to 01:00
      {"America/Havana", utc_ms(2026, 11, 1, 4), "2026-10-31", "2026-11-01"},  // midnight shown twice
      {"America/Havana", utc_ms(2026, 11, 1, 5) - 1, "2026-11-01", "2026-11-01"},
      {"Asia/Kolkata", utc_ms(2026, 3, 7, 18, 30), "2026-03-07", "2026-03-08"},
  };
  for (const auto& c : cases) {
    ScopedTimeZone tz(c.tz);
    EXPECT_EQ(store::day_key(c.midnight - 1), c.before) << c.tz;
    EXPECT_EQ(store::day_key(c.midnight), c.at) << c.tz;
  }
}

TEST(DayKey, NegativeAndFarInstants) {
  ScopedTimeZone tz("UTC");
  EXPECT_EQ(store::day_key(-1), "1969-12-31");  // rounds toward the earlier second
  EXPECT_EQ(store::day_key(0), "1970-01-01");
  EXPECT_EQ(store::day_key(utc_ms(9999, 12, 31, 23, 59, 59) + 999), "9999-12-31");
  EXPECT_EQ(store::day_key(utc_ms(9999, 12, 31) + 86'400'000), "+10000-01-01");
  EXPECT_EQ(store::day_key(INT64_MAX), "");
  EXPECT_EQ(store::day_key(INT64_MIN), "");
}

struct WindowCase {
  const char* tz;
  const char* text;
  std::optional<DayWindow> want;
};

TEST(DayWindow, ParsesLenientlyAndNamesThePreviousDay) {
  ScopedTimeZone tz("UTC");
  const WindowCase cases[] = {
      {"UTC", "2026-3-8", DayWindow{"2026-03-08", "2026-03-07", utc_ms(2026, 3, 8), utc_ms(2026, 3, 9)}},
      {"UTC", " 2026- 03-08", DayWindow{"2026-03-08", "2026-03-07", utc_ms(2026, 3, 8), utc_ms(2026, 3, 9)}},
      {"UTC", "2026-03-01", DayWindow{"2026-03-01", "2026-02-28", utc_ms(2026, 3, 1), utc_ms(2026, 3, 2)}},
      {"UTC", "2024-03-01", DayWindow{"2024-03-01", "2024-02-29", utc_ms(2024, 3, 1), utc_ms(2024, 3, 2)}},
      {"UTC", "2027-01-01", DayWindow{"2027-01-01", "2026-12-31", utc_ms(2027, 1, 1), utc_ms(2027, 1, 2)}},
      {"UTC", "2026-02-30", std::nullopt},
      {"UTC", "2025-02-29", std::nullopt},
      {"UTC", "2026-13-01", std::nullopt},
      {"UTC", "2026-00-10", std::nullopt},
      {"UTC", "2026-03-08x", std::nullopt},
      {"UTC", "2026-03-08 ", std::nullopt},
      {"UTC", "2026-03-008", std::nullopt},
      {"UTC", "2026/03/08", std::nullopt},
      {"UTC", "", std::nullopt},
      {"UTC", "today", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(store::day_window(c.text), c.want) << '"' << c.text << '"';
}

TEST(DayWindow, FollowsTheZonesDaylightSavingRules) {
  const WindowCase cases[] = {
      // Berlin: forward 02:00 -> 03:00 gives 23 hours, back 03:00 -> 02:00 gives 25.
      {"Europe/Berlin", "2026-03-08",
       DayWindow{"2026-03-08", "2026-03-07", utc_ms(2026, 3, 7, 23), utc_ms(2026, 3, 8, 23)}},
      {"Europe/Berlin", "2026-03-29",
       DayWindow{"2026-03-29", "2026-03-28", utc_ms(2026, 3, 28, 23), utc_ms(2026, 3, 29, 22)}},
      {"Europe/Berlin", "2026-10-25",
       DayWindow{"2026-10-25", "2026-10-24", utc_ms(2026, 10, 24, 22), utc_ms(2026, 10, 25, 23)}},
      // Havana: 00:00 jumps to 01:00, so the day starts at the jump and lasts 23 hours.
      {"America/Havana", "2026-03-08",
       DayWindow{"2026-03-08", "2026-03-07", utc_ms(2026, 3, 8, 5), utc_ms(2026, 3, 9, 4)}},
      {"America/Havana", "2026-03-07",
       DayWindow{"2026-03-07", "2026-03-06", utc_ms(2026, 3, 7, 5), utc_ms(2026, 3, 8, 5)}},
      // Havana: 01:00 goes back to 00:00, so midnight is shown twice; the earlier counts.
      {"America/Havana", "2026-11-01",
       DayWindow{"2026-11-01", "2026-10-31", utc_ms(2026, 11, 1, 4), utc_ms(2026, 11, 2, 5)}},
      {"America/Havana", "2026-10-31",
       DayWindow{"2026-10-31", "2026-10-30", utc_ms(2026, 10, 31, 4), utc_ms(2026, 11, 1, 4)}},
      // Santiago: 00:00 jumps to 01:00 in September ...
      {"America/Santiago", "2026-09-06",
       DayWindow{"2026-09-06", "2026-09-05", utc_ms(2026, 9, 6, 4), utc_ms(2026, 9, 7, 3)}},
      {"America/Santiago", "2026-09-05",
       DayWindow{"2026-09-05", "2026-09-04", utc_ms(2026, 9, 5, 4), utc_ms(2026, 9, 6, 4)}},
      // ... and 24:00 goes back to 23:00 in April: the midnight that ends the
      // repeated hour counts as shown twice, so the change itself is the start.
      {"America/Santiago", "2026-04-04",
       DayWindow{"2026-04-04", "2026-04-03", utc_ms(2026, 4, 4, 3), utc_ms(2026, 4, 5, 3)}},
      {"America/Santiago", "2026-04-05",
       DayWindow{"2026-04-05", "2026-04-04", utc_ms(2026, 4, 5, 3), utc_ms(2026, 4, 6, 4)}},
      // Made-up rules for the cases no real zone shows this year.
      {kJumpOverMidnight, "2026-03-29", std::nullopt},
      {kJumpOverMidnight, "2026-03-30", std::nullopt},
      {kJumpOverMidnight, "2026-03-28",
       DayWindow{"2026-03-28", "2026-03-27", utc_ms(2026, 3, 28), utc_ms(2026, 3, 29)}},
      {kJumpOverMidnight, "2026-03-31",
       DayWindow{"2026-03-31", "2026-03-30", utc_ms(2026, 3, 30, 23), utc_ms(2026, 3, 31, 23)}},
      {kBackAcrossMidnight, "2026-10-25",
       DayWindow{"2026-10-25", "2026-10-24", utc_ms(2026, 10, 24, 23), utc_ms(2026, 10, 26)}},
      {kBackAcrossMidnight, "2026-10-24",
       DayWindow{"2026-10-24", "2026-10-23", utc_ms(2026, 10, 23, 23), utc_ms(2026, 10, 24, 23)}},
  };
  for (const auto& c : cases) {
    ScopedTimeZone tz(c.tz);
    const auto w = store::day_window(c.text);
    EXPECT_EQ(w, c.want) << c.tz << " " << c.text;
  }
}

TEST(DayWindow, LengthsOfChangeDays) {
  struct Case {
    const char* tz;
    const char* day;
    std::int64_t hours;
  };
  for (const Case c : {Case{"Europe/Berlin", "2026-03-29", 23}, Case{"Europe/Berlin", "2026-10-25", 25},
                       Case{"Europe/Berlin", "2026-07-01", 24}, Case{"America/Havana", "2026-03-08", 23},
                       Case{"America/Havana", "2026-11-01", 25}, Case{"America/Santiago", "2026-09-06", 23},
                       Case{"Australia/Lord_Howe", "2026-04-05", 24}}) {
    ScopedTimeZone tz(c.tz);
    const auto w = store::day_window(c.day);
    ASSERT_TRUE(w) << c.tz << " " << c.day;
    // Lord Howe moves its clocks by half an hour, at 02:00: 24.5 hours, floored.
    EXPECT_EQ((w->end - w->start) / kHour, c.hours) << c.tz << " " << c.day;
  }
}

// The keys and the windows must agree: the last millisecond before a window's
// start belongs to an earlier day, its last millisecond to the day itself, and
// its start too, except where the start is a change of offset that ends a
// repeated stretch: that instant counts as showing both days' wall times.
// Walks every day of two years in each zone.
TEST(DayWindow, AgreesWithDayKeysEveryDayOfTheYear) {
  for (const char* zone : {"Europe/Berlin", "America/Santiago", "America/Havana", "Australia/Lord_Howe", "UTC"}) {
    ScopedTimeZone tz(zone);
    std::int64_t t = utc_ms(2025, 1, 1, 12);
    for (int i = 0; i < 730; ++i, t += 86'400'000) {
      const std::string key = store::day_key(t);
      const auto w = store::day_window(key);
      ASSERT_TRUE(w) << zone << " " << key;
      EXPECT_EQ(w->day, key);
      EXPECT_LE(w->start, t);
      EXPECT_LT(t, w->end);
      const std::string at_start = store::day_key(w->start);
      EXPECT_TRUE(at_start == key || at_start == w->previous) << zone << " " << key;
      EXPECT_EQ(store::day_key(w->end - 1), key) << zone;
      EXPECT_LT(store::day_key(w->start - 1), key) << zone;
      EXPECT_EQ(store::day_window(w->previous)->end, w->start) << zone << " " << key;
    }
  }
}

TEST(DayWindow, RoundTripsFarYears) {
  ScopedTimeZone tz("UTC");
  for (const char* text : {"0001-01-01", "1000-01-01", "9999-12-31", "+10000-01-01", "-0001-06-15"}) {
    const auto w = store::day_window(text);
    ASSERT_TRUE(w) << text;
    EXPECT_EQ(w->day, text);
    EXPECT_EQ(store::day_key(w->start), text);
  }
}

}  // namespace
