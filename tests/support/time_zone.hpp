// Sets TZ for the test process and restores it afterwards. Local dates follow
// the C library's rules, which read TZ at tzset().
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/env.hpp"

namespace support {

#ifdef _WIN32
// Windows takes the zone from the system when the process starts (Wine sets
// it from TZ) and the C library cannot change it: the test's run is started
// in its zone instead, and this checks that it was.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& tz) {
    const char* now = std::getenv("TZ");
    if (now == nullptr || tz != now) ADD_FAILURE() << "this test must run with TZ=" << tz;
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
};
#else
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    set_env("TZ", tz);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      set_env("TZ", *old_);
    } else {
      unset_env("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};
#endif

// Made-up zones (POSIX rules, not known to Windows) for what no real zone
// shows this year. Clocks jump from 23:59:59 to 00:59:59 on the last Sunday of
// March: neither that day's midnight at its end nor the next day's at its
// start is shown.
inline constexpr const char* kJumpOverMidnight = "XST0XDT-1,M3.5.0/23:59:59,M10.5.0/3";
// Clocks go back from 00:30 to 23:30 on the last Sunday of October: the
// following midnight is shown twice.
inline constexpr const char* kBackAcrossMidnight = "YST0YDT-1,M3.5.0/2,M10.5.0/0:30";

// Unix ms of a UTC date and time, for writing expected instants readably.
inline std::int64_t utc_ms(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
#ifdef _WIN32
  // The C library of Windows stops at the year 3000.
  using namespace std::chrono;
  const sys_seconds t = sys_days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}} +
                        hours{h} + minutes{mi} + seconds{s};
  return static_cast<std::int64_t>(t.time_since_epoch().count()) * 1000;
#else
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return static_cast<std::int64_t>(::timegm(&tm)) * 1000;
#endif
}

}  // namespace support
