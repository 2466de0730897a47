// The day cache and the questions asked of it: one day's list, the running
// span's view, and the walk over the last days.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "engine/core/store_days.hpp"
#include "store/files.hpp"
#include "store/record_json.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

using support::span;
using support::utc_ms;

// One minute in milliseconds; the spans below are placed in whole minutes around a local midnight
// or a fixed instant.
constexpr std::int64_t kMin = 60'000;

// Binary mode writes the bytes exactly, with no newline translation. The stream is a temporary, so
// it is flushed and closed when the statement ends, before any lookup reads the file.
void write_text(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Serialises with the store's own writer, so fixtures are in whatever format store::day reads
// back; the broken-file cases also slice this output.
std::string spans_json(const std::vector<Span>& spans) {
  std::string out;
  json::Writer w(out);
  store::ser_spans(spans, w);
  return out;
}

// Reduces a list to its ids in order, so order expectations compare plain string vectors.
std::vector<std::string> ids(const std::vector<Span>& spans) {
  std::vector<std::string> out;
  for (const auto& s : spans) out.push_back(s.id);
  return out;
}

// Each test gets a fresh temporary directory as the engine's history directory and Europe/Berlin
// as the process time zone while the fixture lives. Members are built in declaration order, so
// dir_ exists before the constructor body reads its path.
class DayCache : public ::testing::Test {
 protected:
  DayCache() : tz_("Europe/Berlin") { e_.history_dir = dir_.path(); }
  // Writes the day file straight to disk, past the engine, so the cache only sees it when a lookup
  // reads that key.
  void file(const std::string& key, const std::vector<Span>& spans) {
    write_text(store::day_file(dir_.path(), key), spans_json(spans));
  }

  support::TempDir dir_;
  support::ScopedTimeZone tz_;
  engine::Engine e_;
};

// Deleting the file after the first read and still getting the span shows the second lookup is
// served from e_.days, not from disk.
TEST_F(DayCache, ReadsADayFileOnceAndThenServesItFromMemory) {
  const Span a = span("a", utc_ms(2026, 3, 8, 9), utc_ms(2026, 3, 8, 10));
  file("2026-03-08", {a});
  EXPECT_EQ(store::day(e_, "2026-03-08"), std::vector<Span>{a});
  std::filesystem::remove(store::day_file(dir_.path(), "2026-03-08"));
  EXPECT_EQ(store::day(e_, "2026-03-08"), std::vector<Span>{a});
}

// Whatever is wrong with the file, the day reads as empty and its key still lands in e_.days, so a
// broken file is not read again on the next lookup.
TEST_F(DayCache, AMissingOrBrokenFileIsAnEmptyDayThatIsCachedToo) {
  const Span good = span("good", 1, 2);
  const std::string one = spans_json({good});
  // Strips the enclosing brackets from one serialised span, leaving a single object that can be
  // repeated inside a hand-built array.
  const std::string obj = one.substr(1, one.size() - 2);
  // The third element has no endedAt. Two good elements before it do not survive: one bad element
  // makes the whole day empty, not a shorter list.
  const std::string third_without_end =
      "[" + obj + "," + obj +
      R"(,{"id":"c","subject":"s","kind":"app","app":"a","bundleId":"b","context":{},"browser":false,"private":false,"startedAt":1}])";
  // 129 nested arrays, one level past the 128 that the next test shows is still accepted.
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  struct Case {
    const char* name;
    std::optional<std::string> content;
  };
  const Case cases[] = {
      {"missing", std::nullopt},
      {"garbage", "\x01\x02 not json"},
      {"an object", "{}"},
      {"trailing text", spans_json({good}) + " x"},
      {"one bad element", third_without_end},
      {"too deep", deep},
      {"invalid UTF-8", "[\"\xff\"]"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Keys 2026-01-01 to 2026-01-07, one per case, so each case has its own file and its own cache
    // entry; seven cases keep the day to one digit.
    const std::string key = "2026-01-0" + std::to_string(++n);
    if (c.content) write_text(store::day_file(dir_.path(), key), *c.content);
    EXPECT_TRUE(store::day(e_, key).empty()) << c.name;
    EXPECT_TRUE(e_.days.contains(key)) << c.name;
  }
  // White space around the array is allowed.
  write_text(store::day_file(dir_.path(), "2026-02-01"), " \t\r\n" + spans_json({good}) + "\n ");
  // Leading and trailing spaces, tabs and line breaks around the array still give the one span.
  EXPECT_EQ(store::day(e_, "2026-02-01").size(), 1u);
}

TEST_F(DayCache, NestingUpToTheLimitReads) {
  // An unknown member may hold any JSON, up to 128 levels counted from the file's array.
  const std::string deep = std::string(126, '[') + std::string(126, ']');
  std::string text = spans_json({span("a", 1, 2)});
  // Inserting two characters from the end puts the member just before the object's closing brace
  // and the array's closing bracket.
  text.insert(text.size() - 2, ",\"extra\":" + deep);
  write_text(store::day_file(dir_.path(), "2026-02-02"), text);
  EXPECT_EQ(store::day(e_, "2026-02-02").size(), 1u);
  std::string deeper = spans_json({span("a", 1, 2)});
  // One more bracket pair makes 129 levels, and the whole day reads as empty.
  deeper.insert(deeper.size() - 2, ",\"extra\":[" + deep + "]");
  write_text(store::day_file(dir_.path(), "2026-02-03"), deeper);
  EXPECT_TRUE(store::day(e_, "2026-02-03").empty());
}

// A day's spans are read from its own file and the previous day's, and kept if they overlap the
// half-open window [start, end): ending exactly at start or starting exactly at end does not
// count.
TEST_F(DayCache, DaySpansJoinsThePreviousDayAndKeepsWhatOverlaps) {
  // Berlin, winter: 2026-03-08 runs from 2026-03-07T23:00Z to 2026-03-08T23:00Z.
  const std::int64_t start = utc_ms(2026, 3, 7, 23);
  const std::int64_t end = utc_ms(2026, 3, 8, 23);
  file("2026-03-07", {
                         span("before", start - 30 * kMin, start),              // ends at the start: out
                         span("across", start - 10 * kMin, start + 10 * kMin),  // 23:50 to 00:10: in
                     });
  file("2026-03-08", {
                         span("morning", start + 9 * 60 * kMin, start + 10 * 60 * kMin),
                         span("late", end - 5 * kMin, end + 20 * kMin),
                     });
  file("2026-03-09", {span("next", end, end + 30 * kMin)});  // starts at the end: out, and not read
  EXPECT_EQ(ids(store::day_spans(e_, "2026-03-08")), (std::vector<std::string>{"across", "morning", "late"}));
  // For 2026-03-07 the window ends where 2026-03-08 starts, so "before" is inside it and "across",
  // ending ten minutes later, overlaps it too.
  EXPECT_EQ(ids(store::day_spans(e_, "2026-03-07")), (std::vector<std::string>{"before", "across"}));
  // For 2026-03-09, "late" was filed under the 8th but runs 20 minutes past that day's end, so it
  // overlaps the 9th's window.
  EXPECT_EQ(ids(store::day_spans(e_, "2026-03-09")), (std::vector<std::string>{"late", "next"}));
  // Asking for 2026-03-07 also looked up 2026-03-06; the missing file is cached as an empty day.
  EXPECT_TRUE(e_.days.contains("2026-03-06"));
}

// A running span with the same id as a stored one replaces that copy in the view only once it
// lasts 20,000 ms; below that the stored copy shows.
TEST_F(DayCache, TheRunningSpanCountsFromTwentySeconds) {
  const std::int64_t t = utc_ms(2026, 3, 8, 10);
  file("2026-03-08", {span("early", t - 60 * kMin, t - 50 * kMin), span("run", t, t + 5 * kMin),
                      span("late", t + 30 * kMin, t + 40 * kMin)});
  // 19,999 ms long, one millisecond short of the length at which the running span counts.
  Span running = span("run", t, t + 19'999);
  running.title = "running";
  e_.tracker.open = running;
  auto list = store::day_spans(e_, "2026-03-08");
  EXPECT_EQ(ids(list), (std::vector<std::string>{"early", "run", "late"}));
  EXPECT_FALSE(list[1].title);  // the stored copy, not hidden by a running span too short to count

  e_.tracker.open->endedAt = t + 20'000;
  list = store::day_spans(e_, "2026-03-08");
  EXPECT_EQ(ids(list), (std::vector<std::string>{"early", "run", "late"}));
  EXPECT_EQ(list[1].title, "running");
  EXPECT_EQ(list[1].endedAt, t + 20'000);

  // With nothing running there is no view; a running span long enough to count comes back equal to
  // itself.
  EXPECT_FALSE(store::open_span_view(std::nullopt));
  EXPECT_EQ(store::open_span_view(e_.tracker.open), e_.tracker.open);
}

// The running span may come from state.json with any times at all.
TEST(OpenSpanView, LengthOfStoredExtremesIsTheTrueOne) {
  // The length is taken as the true difference of the stored times: kLo to kHi counts as long even
  // though kHi minus kLo overflows int64, and kHi to kLo counts as negative rather than wrapping
  // round to a long positive span.
  constexpr std::int64_t kLo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kHi = std::numeric_limits<std::int64_t>::max();
  EXPECT_TRUE(store::open_span_view(span("long", kLo, kHi)));
  EXPECT_TRUE(store::open_span_view(span("long", kLo, 0)));
  EXPECT_FALSE(store::open_span_view(span("backwards", kHi, kLo)));
  EXPECT_FALSE(store::open_span_view(span("backwards", 0, kLo)));
}

// Spans are ordered by start, stably: at equal starts the previous day's spans come first, then
// the day's own in file order, then the running span last. "zero" started a minute earlier, so it
// leads.
TEST_F(DayCache, SpansWithEqualStartsKeepTheirOrder) {
  const std::int64_t t = utc_ms(2026, 3, 8, 10);
  file("2026-03-07", {span("prev-day", t, t + kMin)});  // a span filed under the wrong day still sorts stably
  file("2026-03-08", {span("first", t, t + kMin), span("second", t, t + 2 * kMin), span("zero", t - kMin, t)});
  Span running = span("running", t, t + kMin);
  e_.tracker.open = running;
  EXPECT_EQ(ids(store::day_spans(e_, "2026-03-08")),
            (std::vector<std::string>{"zero", "prev-day", "first", "second", "running"}));
}

// An impossible date or an empty key has no window, so no file is read and nothing is cached.
TEST_F(DayCache, NoWindowGivesAnEmptyList) {
  EXPECT_TRUE(store::day_spans(e_, "2026-02-30").empty());
  EXPECT_TRUE(store::day_spans(e_, "").empty());
  EXPECT_TRUE(e_.days.empty());
}

// recent_spans takes the nearest and the farthest day counted back from now, and yields spans
// oldest day first; each day is loaded into e_.days once, empty ones too.
TEST_F(DayCache, RecentSpansWalksTheDaysOldestFirstLoadingEachOnce) {
  const std::int64_t now = utc_ms(2026, 3, 8, 12);
  file("2026-03-08", {span("today", now - 60 * kMin, now - 30 * kMin)});
  file("2026-03-07", {span("yesterday-1", now - 25 * 60 * kMin, now - 24 * 60 * kMin),
                      span("yesterday-2", now - 24 * 60 * kMin, now - 23 * 60 * kMin)});
  file("2026-02-06", {span("month-ago", now - 30LL * 24 * 60 * kMin, now - 30LL * 24 * 60 * kMin + kMin)});

  EXPECT_EQ(ids(store::recent_spans(e_, now, 0, 0).collect()), std::vector<std::string>{"today"});
  EXPECT_EQ(e_.days.size(), 1u);

  std::vector<std::string> seen;
  for (const Span& s : store::recent_spans(e_, now, 0, 30)) seen.push_back(s.id);
  EXPECT_EQ(seen, (std::vector<std::string>{"month-ago", "yesterday-1", "yesterday-2", "today"}));
  // 31 entries: today plus the 30 earlier days walked, most of them without a file.
  EXPECT_EQ(e_.days.size(), 31u);

  EXPECT_EQ(ids(store::recent_spans(e_, now, 1, 1).collect()),
            (std::vector<std::string>{"yesterday-1", "yesterday-2"}));
  // A nearest day farther back than the farthest gives an empty walk.
  EXPECT_TRUE(store::recent_spans(e_, now, 3, 2).collect().empty());
}

// Building the walk loads no day. The first next() loads two days back and yields its span; the
// second loads yesterday and today, finds nothing and ends the walk.
TEST_F(DayCache, RecentSpansLooksDaysUpLazily) {
  const std::int64_t now = utc_ms(2026, 3, 8, 12);
  file("2026-03-06", {span("two-days-ago", now - 48 * 60 * kMin, now - 47 * 60 * kMin)});
  auto walk = store::recent_spans(e_, now, 0, 2);
  EXPECT_TRUE(e_.days.empty());
  EXPECT_EQ(walk.next()->id, "two-days-ago");
  EXPECT_EQ(e_.days.size(), 1u);
  EXPECT_FALSE(walk.next());
  EXPECT_EQ(e_.days.size(), 3u);
}

TEST_F(DayCache, RecentSpansStepsInRealTimeAcrossClockChanges) {
  // Berlin: 2026-10-25 has 25 hours. At 23:30 that evening, one 24-hour step
  // back lands on the same date, so the day is walked twice.
  const std::int64_t now = utc_ms(2026, 10, 25, 22, 30);
  file("2026-10-25", {span("sunday", now - 60 * kMin, now - 30 * kMin)});
  // 22:30Z is 23:30 local at UTC+1; 24 hours earlier is 22:30Z on the 24th, 00:30 local at UTC+2,
  // still the 25th, so the same day is walked twice.
  EXPECT_EQ(ids(store::recent_spans(e_, now, 0, 1).collect()), (std::vector<std::string>{"sunday", "sunday"}));
  // 2026-03-29 has 23 hours. Half an hour after the next midnight, one step
  // back skips it.
  const std::int64_t after_short_day = utc_ms(2026, 3, 29, 22, 30);
  file("2026-03-29", {span("short-day", after_short_day - 3 * 60 * kMin, after_short_day - 2 * 60 * kMin)});
  // 22:30Z on the 29th is 00:30 on the 30th at UTC+2; 24 hours earlier is 23:30 on the 28th at
  // UTC+1, so the 23-hour day is never a step.
  EXPECT_TRUE(store::recent_spans(e_, after_short_day, 1, 1).collect().empty());
  EXPECT_EQ(store::day_key(after_short_day - store::kDayMs), "2026-03-28");
}

}  // namespace
