// The one calendar the day keys and the server's times count with.
#include "common/calendar.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

namespace {

TEST(Calendar, LeapYearsAndMonthLengths) {
  struct Case {
    std::int64_t year;
    bool leap;
  };
  for (const Case c : {Case{2024, true}, Case{2023, false}, Case{2000, true}, Case{1900, false}, Case{2100, false},
                       Case{0, true}, Case{-4, true}, Case{-1, false}, Case{-100, false}, Case{-400, true}}) {
    EXPECT_EQ(calendar::is_leap_year(c.year), c.leap) << c.year;
    EXPECT_EQ(calendar::days_in_month(c.year, 2), c.leap ? 29 : 28) << c.year;
  }
  EXPECT_EQ(calendar::days_in_month(2023, 1), 31);
  EXPECT_EQ(calendar::days_in_month(2023, 4), 30);
  EXPECT_EQ(calendar::days_in_month(2023, 12), 31);
}

TEST(Calendar, DayCountsFromTheEpoch) {
  struct Case {
    calendar::Date date;
    std::int64_t days;
  };
  for (const Case c : {Case{{1970, 1, 1}, 0}, Case{{1969, 12, 31}, -1}, Case{{2000, 3, 1}, 11017},
                       Case{{0, 1, 1}, -719528}, Case{{10000, 1, 1}, 2932897}}) {
    EXPECT_EQ(calendar::days_from_civil(c.date.year, c.date.month, c.date.day), c.days) << c.days;
    const calendar::Date back = calendar::civil_from_days(c.days);
    EXPECT_EQ(std::tie(back.year, back.month, back.day), std::tie(c.date.year, c.date.month, c.date.day)) << c.days;
  }
}

// Every day from before year 0 to past 2800, stepped by month lengths, is the
// next day count and reads back as itself; and so are the ends of the years
// the day keys reach.
TEST(Calendar, EveryDayFollowsTheLastAndReadsBack) {
  calendar::Date d{-800, 1, 1};
  std::int64_t days = calendar::days_from_civil(d.year, d.month, d.day);
  while (d.year < 2800) {
    const calendar::Date back = calendar::civil_from_days(days);
    ASSERT_EQ(std::tie(back.year, back.month, back.day), std::tie(d.year, d.month, d.day)) << days;
    ASSERT_EQ(calendar::days_from_civil(d.year, d.month, d.day), days) << d.year << '-' << d.month << '-' << d.day;
    if (d.day < calendar::days_in_month(d.year, d.month)) {
      ++d.day;
    } else if (d.month < 12) {
      d = {d.year, d.month + 1, 1};
    } else {
      d = {d.year + 1, 1, 1};
    }
    ++days;
  }
  for (const calendar::Date end : {calendar::Date{-262'143, 1, 1}, calendar::Date{262'143, 12, 31}}) {
    const calendar::Date back = calendar::civil_from_days(calendar::days_from_civil(end.year, end.month, end.day));
    EXPECT_EQ(std::tie(back.year, back.month, back.day), std::tie(end.year, end.month, end.day)) << end.year;
  }
}

}  // namespace
