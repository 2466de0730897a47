#include "api/rfc3339.hpp"

#include "common/calendar.hpp"
#include "common/clock.hpp"

namespace api {

namespace {

constexpr std::int64_t kFirstMs = calendar::days_from_civil(0, 1, 1) * kDayMs;
constexpr std::int64_t kEndMs = calendar::days_from_civil(10000, 1, 1) * kDayMs;

// Reads exactly n digits at pos.
bool digits(std::string_view t, std::size_t& pos, std::size_t n, unsigned& out) {
  if (pos + n > t.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = t[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  pos += n;
  return true;
}

bool expect(std::string_view t, std::size_t& pos, char c) {
  if (pos >= t.size() || t[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string rfc3339_utc(std::int64_t ms) {
  if (ms < kFirstMs || ms >= kEndMs) ms = 0;
  // Floor division: an instant before 1970 keeps a non-negative remainder.
  std::int64_t days = ms / kDayMs;
  std::int64_t rest = ms % kDayMs;
  if (rest < 0) {
    rest += kDayMs;
    --days;
  }
  const calendar::Date c = calendar::civil_from_days(days);
  const auto in_day = static_cast<unsigned>(rest);
  // Written by hand: this runs twice for every uploaded span.
  char buf[] = "0000-00-00T00:00:00.000Z";
  const auto put = [&](std::size_t at, std::size_t width, unsigned v) {
    for (std::size_t i = at + width; i-- > at; v /= 10) buf[i] = static_cast<char>('0' + v % 10);
  };
  put(0, 4, static_cast<unsigned>(c.year));
  put(5, 2, static_cast<unsigned>(c.month));
  put(8, 2, static_cast<unsigned>(c.day));
  put(11, 2, in_day / 3'600'000);
  put(14, 2, in_day / 60'000 % 60);
  put(17, 2, in_day / 1000 % 60);
  put(20, 3, in_day % 1000);
  return std::string(buf, sizeof buf - 1);
}

std::optional<std::int64_t> parse_rfc3339_ms(std::string_view t) {
  std::size_t pos = 0;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(t, pos, 4, year) || !expect(t, pos, '-') || !digits(t, pos, 2, month) || !expect(t, pos, '-') ||
      !digits(t, pos, 2, day))
    return std::nullopt;
  if (pos >= t.size() || (t[pos] != 'T' && t[pos] != 't' && t[pos] != ' ')) return std::nullopt;
  ++pos;
  if (!digits(t, pos, 2, hour) || !expect(t, pos, ':') || !digits(t, pos, 2, minute) || !expect(t, pos, ':') ||
      !digits(t, pos, 2, second))
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 ||
      day > static_cast<unsigned>(calendar::days_in_month(year, static_cast<int>(month))))
    return std::nullopt;
  // A leap second reads as the last second of its minute.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  if (second == 60) second = 59;
  std::int64_t frac_ms = 0;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    std::size_t n = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      if (n < 3) frac_ms = frac_ms * 10 + (t[pos] - '0');
      ++n;
      ++pos;
    }
    if (n == 0) return std::nullopt;
    for (; n < 3; ++n) frac_ms *= 10;
  }
  std::int64_t offset_min = 0;
  if (pos >= t.size()) return std::nullopt;
  if (t[pos] == 'Z') {
    ++pos;
  } else if (t[pos] == '+' || t[pos] == '-') {
    const bool minus = t[pos] == '-';
    ++pos;
    unsigned oh = 0, om = 0;
    if (!digits(t, pos, 2, oh) || !expect(t, pos, ':') || !digits(t, pos, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset_min = (minus ? -1 : 1) * static_cast<std::int64_t>(oh * 60 + om);
  } else {
    return std::nullopt;
  }
  if (pos != t.size()) return std::nullopt;
  const std::int64_t days = calendar::days_from_civil(year, static_cast<int>(month), static_cast<int>(day));
  const std::int64_t secs = days * 86'400 + hour * 3600 + minute * 60 + second - offset_min * 60;
  return secs * 1000 + frac_ms;
}

}  // namespace api
