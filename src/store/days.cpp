#include "store/days.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

#include "common/calendar.hpp"
#include "store/files.hpp"
#include "store/limits.hpp"
#include "store/platform.hpp"
#include "store/record_json.hpp"
#include "store/saturating.hpp"

namespace store {

namespace {

// The proleptic Gregorian calendar as far as day keys reach.
constexpr std::int64_t kMinYear = -262'143;
constexpr std::int64_t kMaxYear = 262'143;

using calendar::Date;
using calendar::days_from_civil;
using calendar::days_in_month;

Date next_day(Date d) {
  if (d.day < days_in_month(d.year, d.month)) return {d.year, d.month, d.day + 1};
  if (d.month < 12) return {d.year, d.month + 1, 1};
  return {d.year + 1, 1, 1};
}

Date previous_day(Date d) {
  if (d.day > 1) return {d.year, d.month, d.day - 1};
  if (d.month > 1) return {d.year, d.month - 1, days_in_month(d.year, d.month - 1)};
  return {d.year - 1, 12, 31};
}

bool in_range(const Date& d) { return d.year >= kMinYear && d.year <= kMaxYear; }

// Four-digit years as they are; others with a sign, so keys parse back.
std::string format_key(const Date& d) {
  char buf[32];
  const char* sign = d.year < 0 ? "-" : (d.year > 9999 ? "+" : "");
  const long long y = d.year < 0 ? -d.year : d.year;
  std::snprintf(buf, sizeof buf, "%s%04lld-%02d-%02d", sign, y, d.month, d.day);
  return buf;
}

// ---- the system's local time

// The local clock's reading at an instant, as seconds of a day count.
std::optional<std::int64_t> wall_seconds_at(std::int64_t t) {
  const auto local = platform::local_time_at(t);
  if (!local) return std::nullopt;
  const std::int64_t days = days_from_civil(local->year, local->month, local->day);
  return days * 86'400 + local->hour * 3600 + local->minute * 60 + local->second;
}

std::optional<std::int64_t> offset_at(std::int64_t t) {
  auto wall = wall_seconds_at(t);
  if (!wall) return std::nullopt;
  return *wall - t;
}

// The instant (Unix seconds) at which the local clock shows 00:00:00 of a
// date. The system gives a first guess; the offsets in force around it give
// every instant that shows midnight. At a change of offset the change's own
// instant counts as showing the wall time of either side, so a midnight at
// which a jump starts or ends maps to the change itself. Of two instants the
// earlier wins; a midnight strictly inside a forward jump has none.
std::optional<std::int64_t> local_midnight(const Date& d) {
  const std::int64_t wall = days_from_civil(d.year, d.month, d.day) * 86'400;

  std::set<std::int64_t> offsets;
  auto note_offset_at = [&](std::int64_t t) {
    if (auto o = offset_at(t)) offsets.insert(*o);
  };
  if (const auto guess = platform::local_midnight_guess(d.year, d.month, d.day)) note_offset_at(*guess);
  // No zone changes its offset twice within two days, so the offsets in force
  // at these instants are all that can apply to this wall time.
  for (std::int64_t k = -2; k <= 2; ++k) note_offset_at(wall + k * 86'400);
  // ... and those in force at the candidate instants themselves.
  for (const std::int64_t o : std::set<std::int64_t>(offsets)) {
    note_offset_at(wall - o);
    note_offset_at(wall - o - 1);
  }
  if (offsets.empty()) return std::nullopt;  // no time-zone rules for this time

  std::optional<std::int64_t> best;
  for (const std::int64_t o : offsets) {
    const std::int64_t t = wall - o;
    const auto now = offset_at(t);
    const auto before = offset_at(t - 1);
    if (now == o || before == o) best = best ? std::min(*best, t) : t;
  }
  return best;
}

// strftime-style "%Y-%m-%d": white space before each number is skipped, a
// sign is allowed on the year, month and day take one or two digits.
class KeyParser {
 public:
  explicit KeyParser(std::string_view s) : s_(s) {}

  std::optional<Date> parse() {
    Date d{};
    auto y = number(true, 9);
    if (!y || !literal('-')) return std::nullopt;
    auto m = number(false, 2);
    if (!m || !literal('-')) return std::nullopt;
    auto dd = number(false, 2);
    if (!dd || i_ != s_.size()) return std::nullopt;
    d.year = *y;
    if (*m < 1 || *m > 12) return std::nullopt;
    d.month = static_cast<int>(*m);
    if (*dd < 1 || *dd > days_in_month(d.year, d.month)) return std::nullopt;
    d.day = static_cast<int>(*dd);
    return d;
  }

 private:
  static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

  std::optional<std::int64_t> number(bool signed_allowed, std::size_t max_digits) {
    while (i_ < s_.size() && space(s_[i_])) ++i_;
    bool negative = false;
    if (signed_allowed && i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) negative = s_[i_++] == '-';
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9' && digits < max_digits) {
      value = value * 10 + (s_[i_++] - '0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
  }

  bool literal(char c) {
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::string day_key(std::int64_t instant_ms) {
  // Whole seconds, rounding toward the earlier second.
  const std::int64_t seconds = instant_ms / 1000 - (instant_ms % 1000 < 0 ? 1 : 0);
  const auto local = platform::local_time_at(seconds);
  if (!local) return {};
  const Date d{local->year, local->month, local->day};
  if (!in_range(d)) return {};
  return format_key(d);
}

std::optional<DayWindow> day_window(std::string_view key_text) {
  auto date = KeyParser(key_text).parse();
  if (!date || !in_range(*date)) return std::nullopt;
  const Date before = previous_day(*date);
  const Date after = next_day(*date);
  if (!in_range(before) || !in_range(after)) return std::nullopt;
  auto start = local_midnight(*date);
  auto end = local_midnight(after);
  if (!start || !end) return std::nullopt;
  return DayWindow{format_key(*date), format_key(before), *start * 1000, *end * 1000};
}

bool is_day_key(std::string_view text) {
  const auto date = KeyParser(text).parse();
  return date && in_range(*date) && format_key(*date) == text;
}

std::optional<std::vector<Span>> parse_spans(std::string_view text) {
  auto spans = read_stored(text, de_spans);
  if (!spans) return std::nullopt;
  return std::move(*spans);
}

std::optional<Span> open_span_view(const std::optional<Span>& running) {
  if (!running || sat_sub(running->endedAt, running->startedAt) < limits::kMinSpanMs) return std::nullopt;
  return running;
}

}  // namespace store
