// Ending the running span by the idle rules, and filing finished spans into
// their day, the sessions and the outbox.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/clock.hpp"
#include "engine/core/store_days.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/store_filing.hpp"
#include "store/record_json.hpp"
#include "store/limits.hpp"
#include "support/day_files.hpp"
#include "support/spans.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

using support::span;
using support::utc_ms;

constexpr std::int64_t kNow = 1'773'000'000'000;  // 2026-03-08T19:20:00Z
// The defaults with no account settings; the SpanRules test checks them as idle limit 300,000 ms
// followed by 30,000, 20,000 and 120,000.
const store::SpanRules kRules = store::span_rules(std::nullopt);

// ---- finish_span ---------------------------------------------------------

struct FinishCase {
  const char* name;
  std::int64_t started_before_now;  // ms
  std::int64_t ended_before_now;    // ms; negative: a clock that went back
  bool idle;
  std::optional<std::int64_t> end_after_start;  // none: dropped
};

// Traces with the defaults: idle, last sample 100 s ago gives last sample plus 30 s, 600,000 −
// 100,000 + 30,000 = 530,000. Active with a silence of 300,001 ms is abandoned the same way:
// 900,000 − 300,001 + 30,000 = 629,999. Idle, 14 s ago: last plus 30 s passes now, so the end is
// now, and 15,000 ms is under 20,000, so it is dropped.
TEST(FinishSpan, EndsByTheIdleRules) {
  const FinishCase cases[] = {
      {"idle, last sample 100 s ago: 30 s grace", 600'000, 100'000, true, 530'000},
      {"idle, last sample 10 s ago: the 10 s", 600'000, 10'000, true, 600'000},
      {"active, silence of exactly the idle limit: now", 900'000, 300'000, false, 900'000},
      {"active, a millisecond more: abandoned", 900'000, 300'001, false, 629'999},
      {"active, short silence: now", 600'000, 5'000, false, 600'000},
      {"13 hours: capped at 11 h 59 min", 13 * 3'600'000, 0, false, limits::kMaxSpanMs},
      {"19,999 ms: dropped", 19'999, 0, false, std::nullopt},
      {"20,000 ms: kept", 20'000, 0, false, 20'000},
      {"idle end makes it too short: dropped", 15'000, 14'000, true, std::nullopt},
      {"clock went back: ends at now", 600'000, -60'000, false, 600'000},
  };
  for (const auto& c : cases) {
    TrackerState t;
    t.open = span("s", kNow - c.started_before_now, kNow - c.ended_before_now);
    const auto done = store::finish_span(t, kNow, c.idle, kRules);
    // finish_span clears the running span in every case, whether the span is kept or dropped.
    EXPECT_FALSE(t.open) << c.name;
    ASSERT_EQ(done.has_value(), c.end_after_start.has_value()) << c.name;
    if (done) {
      EXPECT_EQ(done->endedAt - done->startedAt, *c.end_after_start) << c.name;
    }
  }
}

// Only an active finish that keeps the span replaces the recent span, and the copy kept there ends
// at now, not at its last sample. An idle finish clears recent even with nothing running.
TEST(FinishSpan, KeepsTheRecentSpanOnlyFromAnActiveFinish) {
  const Span earlier = span("earlier", kNow - 900'000, kNow - 800'000);
  struct Case {
    const char* name;
    std::optional<Span> open;
    bool idle;
    std::optional<std::string> recent_id;
  };
  const Case cases[] = {
      {"active finish: the finished span", span("s", kNow - 60'000, kNow - 1'000), false, "s"},
      {"active finish dropped: the earlier one stays", span("s", kNow - 10'000, kNow), false, "earlier"},
      {"idle finish: cleared", span("s", kNow - 60'000, kNow - 1'000), true, std::nullopt},
      {"idle without a running span: cleared", std::nullopt, true, std::nullopt},
      {"active without a running span: stays", std::nullopt, false, "earlier"},
  };
  for (const auto& c : cases) {
    TrackerState t{.open = c.open, .recent = earlier};
    store::finish_span(t, kNow, c.idle, kRules);
    EXPECT_EQ(t.recent ? std::optional(t.recent->id) : std::nullopt, c.recent_id) << c.name;
    if (t.recent && c.open && t.recent->id == c.open->id) {
      EXPECT_EQ(t.recent->endedAt, kNow) << c.name;
    }
  }
}

// With a zero idle limit any silence counts as abandonment, so the span ends at its last sample
// plus 30 s: kNow − 50,000 + 30,000. A silence of zero still ends at now.
TEST(FinishSpan, ZeroIdleTimeoutMakesEveryGapAnAbandonment) {
  TrackerSettings settings{
      .privateDomains = {}, .flushIntervalSeconds = 60, .idleTimeoutSeconds = 0, .sessionGapSeconds = {}};
  const auto rules = store::span_rules(settings);
  EXPECT_EQ(rules.idle_limit_ms, 0);
  TrackerState t{.open = span("s", kNow - 600'000, kNow - 50'000), .recent = {}};
  EXPECT_EQ(store::finish_span(t, kNow, false, rules)->endedAt, kNow - 50'000 + 30'000);
  t.open = span("s", kNow - 600'000, kNow);
  EXPECT_EQ(store::finish_span(t, kNow, false, rules)->endedAt, kNow);
}

// Only idleTimeoutSeconds overrides the defaults here. The session gap is 600,000 ms when there
// are no settings or no gap set, and an explicit zero is kept as zero.
TEST(SpanRules, FromTheAccountSettingsOrTheDefaults) {
  EXPECT_EQ(kRules, (store::SpanRules{300'000, 30'000, 20'000, 120'000}));
  TrackerSettings s{
      .privateDomains = {}, .flushIntervalSeconds = 60, .idleTimeoutSeconds = 90, .sessionGapSeconds = {}};
  EXPECT_EQ(store::span_rules(s).idle_limit_ms, 90'000);
  EXPECT_EQ(store::session_gap(std::nullopt), 600'000);
  EXPECT_EQ(store::session_gap(s), 600'000);
  s.sessionGapSeconds = 0;
  EXPECT_EQ(store::session_gap(s), 0);
  s.sessionGapSeconds = 120;
  EXPECT_EQ(store::session_gap(s), 120'000);
  // Values that do not fit in milliseconds saturate instead of turning negative.
  s.sessionGapSeconds = UINT64_MAX;
  s.idleTimeoutSeconds = UINT64_MAX;
  EXPECT_EQ(store::session_gap(s), INT64_MAX);
  EXPECT_EQ(store::span_rules(s).idle_limit_ms, INT64_MAX);
}

// Start and last sample at INT64_MIN, idle: the end is INT64_MIN + 30,000, far below now, so no
// clamping, and 30,000 ms is kept. Near INT64_MAX the active span ends at now, only 10 ms long.
TEST(FinishSpan, TimesAtTheEndsOfTheRangeDoNotOverflow) {
  TrackerState t{.open = span("s", INT64_MIN, INT64_MIN), .recent = {}};
  EXPECT_EQ(store::finish_span(t, INT64_MAX, true, kRules)->endedAt, INT64_MIN + 30'000);
  t.open = span("s", INT64_MAX - 10, INT64_MAX - 5);
  const auto done = store::finish_span(t, INT64_MAX, false, kRules);
  EXPECT_FALSE(done);  // 10 ms long: dropped, without wrapping around
}

// ---- filing ----------------------------------------------------------------

class Filing : public ::testing::Test {
 protected:
  // Each test gets an engine rooted in a fresh temporary directory and Europe/Berlin time.
  // connect() sets both the connection and the device token, which connected() needs.
  Filing() : tz_("Europe/Berlin") { e_ = support::engine_in(dir_.path()); }
  void connect() {
    e_.connection = Connection{.baseUrl = "https://example.com", .device = {}, .userName = "u"};
    e_.device_token = "token";
  }

  support::TempDir dir_;
  support::ScopedTimeZone tz_;
  engine::Engine e_;
};

// A span is filed under the local day of its start even when it ends after midnight, and
// record_span saves at once: no dirty day or state is left, the day file holds the span, and
// state.json has one open session.
TEST_F(Filing, FilesUnderTheDayTheSpanStartedAndSaves) {
  // 23:50 to 00:10 Berlin time: filed under the first day only.
  const Span s = span("a", utc_ms(2026, 3, 7, 22, 50), utc_ms(2026, 3, 7, 23, 10));
  store::record_span(e_, s, s.endedAt);
  EXPECT_EQ(store::day(e_, "2026-03-07"), std::vector<Span>{s});
  EXPECT_TRUE(store::day(e_, "2026-03-08").empty());
  EXPECT_TRUE(e_.dirty_days.empty());  // saved
  EXPECT_FALSE(e_.state_dirty);
  EXPECT_EQ(support::read_spans(store::day_file(e_.history_dir, "2026-03-07")), std::vector<Span>{s});
  EXPECT_EQ(store::load_state(e_.data_dir, now_ms()).sessions.open.size(), 1u);
}

// Filing "b" again removes its old copy and inserts the new one after every span with the same
// start, so "c", filed earlier at that start, comes first: a, c, b.
TEST_F(Filing, ASpanFiledAgainReplacesItsCopyAndEqualStartsKeepFilingOrder) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  store::record_span(e_, span("b", t, t + 60'000, "x"), t + 60'000);
  store::record_span(e_, span("a", t - 120'000, t - 60'000, "y"), t);
  store::record_span(e_, span("c", t, t + 30'000, "z"), t + 60'000);
  Span b2 = span("b", t, t + 90'000, "x");
  store::record_span(e_, b2, t + 90'000);
  const auto& list = store::day(e_, "2026-03-08");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "a");
  EXPECT_EQ(list[1].id, "c");
  EXPECT_EQ(list[2], b2);  // the later copy, after the span with the same start
}

// file_in_day removes every copy with the filed id, then inserts after the last span whose start
// is not later. Trace "again, after its equals": "a" is removed, leaving b(1), c(2), and "a" at 1
// goes after b: b, a, c.
TEST(FileInDay, InStartOrderWithOneCopyPerSpan) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::int64_t>> before;  // id, start
    std::pair<const char*, std::int64_t> filed;
    std::vector<const char*> after;
  } cases[] = {
      {"into an empty day", {}, {"a", 5}, {"a"}},
      {"last", {{"a", 1}, {"b", 2}}, {"c", 3}, {"a", "b", "c"}},
      {"first", {{"a", 1}, {"b", 2}}, {"c", 0}, {"c", "a", "b"}},
      {"between", {{"a", 1}, {"b", 3}}, {"c", 2}, {"a", "c", "b"}},
      {"after equal starts", {{"a", 1}, {"b", 1}, {"c", 2}}, {"d", 1}, {"a", "b", "d", "c"}},
      {"again, alone at its start", {{"a", 1}, {"b", 2}, {"c", 3}}, {"b", 2}, {"a", "b", "c"}},
      {"again, after its equals", {{"a", 1}, {"b", 1}, {"c", 2}}, {"a", 1}, {"b", "a", "c"}},
      {"again, every copy", {{"a", 1}, {"a", 1}, {"b", 1}}, {"a", 1}, {"b", "a"}},
  };
  for (const auto& c : cases) {
    std::vector<Span> list;
    for (const auto& [id, start] : c.before) list.push_back(span(id, start, start + 1));
    Span filed = span(c.filed.first, c.filed.second, c.filed.second + 7);
    store::file_in_day(list, filed);
    std::vector<std::string> ids;
    for (const auto& s : list) ids.push_back(s.id);
    EXPECT_EQ(ids, std::vector<std::string>(c.after.begin(), c.after.end())) << c.name;
    // Exactly one element equals the filed span, whose end is start + 7, so no old copy ending at
    // start + 1 survived.
    EXPECT_EQ(std::ranges::count(list, filed), 1) << c.name;  // the new copy, whole
  }
}

// A day file written out of order is sorted by start on its first read, stably, so q stays before
// p; later filings insert in place, and the saved file matches the list in memory.
TEST_F(Filing, ADayFileOutOfOrderIsPutInOrderOnceAndFilingInsertsInPlace) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  // Written by hand: starts out of order, two equal starts (q before p).
  store::write_json_file(store::day_file(e_.history_dir, "2026-03-08"),
                         store::write_spans({span("late", t + 600'000, t + 660'000), span("q", t, t + 10'000),
                                             span("early", t - 600'000, t - 540'000), span("p", t, t + 20'000)}));
  const auto ids_of = [](const std::vector<Span>& list) {
    std::vector<std::string> ids;
    for (const auto& s : list) ids.push_back(s.id);
    return ids;
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(ids_of(store::day(e_, "2026-03-08")), (Ids{"early", "q", "p", "late"}));

  store::record_span(e_, span("mid", t + 300'000, t + 360'000), t + 360'000);
  store::record_span(e_, span("first", t - 900'000, t - 840'000), t + 360'000);
  store::record_span(e_, span("q", t, t + 30'000), t + 360'000);  // again: after p, which started as early
  EXPECT_EQ(ids_of(store::day(e_, "2026-03-08")), (Ids{"first", "early", "p", "q", "mid", "late"}));
  EXPECT_EQ(ids_of(*support::read_spans(store::day_file(e_.history_dir, "2026-03-08"))),
            (Ids{"first", "early", "p", "q", "mid", "late"}));
}

// Without a connection, filing still updates the sessions and writes state.json, but the outbox
// stays empty, no early upload is asked for and no outbox.json is written.
TEST_F(Filing, WhileNotConnectedSessionsChangeButTheOutboxStaysEmpty) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  store::record_span(e_, span("a", t, t + 60'000), t + 60'000);
  EXPECT_EQ(e_.sessions.open.size(), 1u);
  EXPECT_TRUE(e_.outbox.empty());
  EXPECT_FALSE(e_.push_soon);
  EXPECT_FALSE(std::filesystem::exists(e_.data_dir / "outbox.json"));
  EXPECT_TRUE(std::filesystem::exists(e_.data_dir / "state.json"));
}

// Connected: the session goes to the outbox and an early upload is asked for at t + 65,000, 5 s
// after the time passed to the first filing. The second span joins the same session, the outbox
// entry is replaced by its newer form, and the request time is not moved.
TEST_F(Filing, WhileConnectedTheOutboxGrowsAndAnEarlyUploadIsAskedOnce) {
  connect();
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  store::record_span(e_, span("a", t, t + 60'000), t + 60'000);
  EXPECT_EQ(e_.outbox.size(), 1u);
  EXPECT_TRUE(e_.push_soon);
  EXPECT_EQ(e_.push_soon_at, t + 65'000);
  store::record_span(e_, span("b", t + 70'000, t + 140'000), t + 140'000);
  EXPECT_EQ(e_.push_soon_at, t + 65'000);
  ASSERT_EQ(e_.outbox.size(), 1u);  // the same session, in its newest form
  EXPECT_EQ(e_.outbox[0].spans.size(), 2u);
  EXPECT_FALSE(e_.outbox_dirty);
  const auto text = store::read_file(e_.data_dir / "outbox.json");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("spanId":"b")"), std::string::npos);
}

// An empty list changes no flag; one session marks both the state and the outbox dirty without
// saving them here.
TEST_F(Filing, QueueingNothingMarksNothing) {
  connect();
  store::queue_sessions(e_, {});
  EXPECT_FALSE(e_.state_dirty);
  EXPECT_FALSE(e_.outbox_dirty);
  store::queue_sessions(e_, {support::session("s1")});
  EXPECT_TRUE(e_.state_dirty);
  EXPECT_TRUE(e_.outbox_dirty);
}

// The outbox holds at most 5,000 sessions: adding "new" drops the oldest, s0. A session queued
// again loses its old copy and goes to the back, so the size stays 5,000 and s1 stays first.
// Queuing nothing leaves outbox_dirty clear.
TEST_F(Filing, TheOutboxKeepsTheNewestFiveThousand) {
  std::vector<Session> full;
  for (int i = 0; i < 5000; ++i) full.push_back(support::session("s" + std::to_string(i)));
  store::enqueue_outbox(e_, full);
  ASSERT_EQ(e_.outbox.size(), 5000u);

  store::enqueue_outbox(e_, {support::session("new")});
  EXPECT_EQ(e_.outbox.size(), 5000u);
  EXPECT_EQ(e_.outbox.front().id, "s1");
  EXPECT_EQ(e_.outbox.back().id, "new");

  Session again = support::session("s10", 0, 120'000);
  store::enqueue_outbox(e_, {again});
  EXPECT_EQ(e_.outbox.size(), 5000u);
  EXPECT_EQ(e_.outbox.front().id, "s1");
  EXPECT_EQ(e_.outbox.back(), again);
  EXPECT_EQ(std::ranges::count(e_.outbox, std::string("s10"), &Session::id), 1);

  e_.outbox_dirty = false;
  store::enqueue_outbox(e_, {});
  EXPECT_FALSE(e_.outbox_dirty);
}

// An idle end clears both the running and the recent span; the filed copy ends 30 s after its last
// sample, and the saved state has no running span and the same sessions as memory.
TEST_F(Filing, EndingTheRunningSpanFilesItSavesAndMarksAChange) {
  // A span left running by the last run ends at its last sample plus at most
  // 30 s, however long the program was away.
  const std::int64_t last = utc_ms(2026, 3, 8, 9);
  e_.tracker.open = span("left", last - 600'000, last);
  const std::int64_t next_morning = last + 20 * 3'600'000;
  store::end_open_span(e_, true, next_morning);
  EXPECT_FALSE(e_.tracker.open);
  EXPECT_FALSE(e_.tracker.recent);
  ASSERT_EQ(store::day(e_, "2026-03-08").size(), 1u);
  EXPECT_EQ(store::day(e_, "2026-03-08")[0].endedAt, last + 30'000);
  EXPECT_TRUE(e_.changed);
  EXPECT_FALSE(e_.state_dirty);
  const State on_disk = store::load_state(e_.data_dir, now_ms());
  EXPECT_FALSE(on_disk.tracker.open);
  EXPECT_EQ(on_disk.sessions, e_.sessions);
}

// With nothing running there is nothing to file, so no day is loaded, yet the state is still saved
// and changed is set.
TEST_F(Filing, EndingWithNothingRunningStillSavesAndMarksAChange) {
  store::end_open_span(e_, false, kNow);
  EXPECT_TRUE(e_.changed);
  EXPECT_TRUE(std::filesystem::exists(e_.data_dir / "state.json"));
  EXPECT_TRUE(e_.days.empty());
}

// An active end finishes the span at the given time, keeps it as the recent span, and saves that
// recent span to state.json.
TEST_F(Filing, PausingFinishesAtNowAndKeepsTheRecentSpan) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  e_.tracker.open = span("p", t - 120'000, t - 1'000);
  store::end_open_span(e_, false, t);
  ASSERT_TRUE(e_.tracker.recent);
  EXPECT_EQ(e_.tracker.recent->endedAt, t);
  EXPECT_EQ(store::load_state(e_.data_dir, now_ms()).tracker.recent, e_.tracker.recent);
}

}  // namespace
