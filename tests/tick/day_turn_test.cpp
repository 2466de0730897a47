// Today's total reaches the host though nothing else changes: it starts
// again at midnight though the user does nothing, and while a span runs the
// tray hears of each new whole minute (the page counts by itself).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/snapshot.hpp"
#include "engine/core/store_filing.hpp"
#include "engine/core/tick.hpp"
#include "support/engine.hpp"
#include "support/fake_host.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

using support::utc_ms;

constexpr std::int64_t kSpanMs = 33 * 60'000;
// Long enough before the turn to lie inside the old day's window in every
// zone below (a window can end an hour before the date turns).
constexpr std::int64_t kSpanEndsBeforeTurnMs = 70 * 60'000;

observe::Observation sample(std::string exe, double idle_seconds) {
  observe::Observation o;
  o.exe = exe + ".exe";
  o.app = std::move(exe);
  o.can_read_titles = true;
  o.idle_seconds = idle_seconds;
  return o;
}

observe::Observation away_sample() { return sample("explorer", 600.0); }

// Who heard of the change: the page and the tray, or the tray alone.
enum class To { page_and_tray, tray };

// What the host was told, and when by the engine's clock.
struct Change {
  std::int64_t at;
  std::int64_t today_total_ms;
  To to = To::page_and_tray;
  bool operator==(const Change&) const = default;
};

void PrintTo(const Change& c, std::ostream* os) {
  *os << "{at " << c.at << ", total " << c.today_total_ms << (c.to == To::tray ? ", tray only}" : "}");
}

// An engine on a clock the test sets, starting at `start` with `filed_ms`
// filed in a span that ended then.
class Desk {
 public:
  Desk(std::int64_t start, std::int64_t filed_ms, bool paused) : shared_(make_engine(start), host_) {
    host_->on_changed = [this](const engine::Snapshot&, std::int64_t total) { changes_.push_back({*clock_, total}); };
    host_->on_today_advanced = [this](const engine::Snapshot&, std::int64_t total) {
      changes_.push_back({*clock_, total, To::tray});
    };
    auto g = shared_.lock();
    store::record_span(*g, support::span("filed", start - filed_ms, start), start);
    g->prefs.paused = paused;
  }

  // One sample, taken as the observer thread takes it: at the engine's clock.
  void tick_at(std::int64_t t, const observe::Observation& o) {
    *clock_ = t;
    engine::tick(shared_, o);
  }
  // A sample once a second over [from, to].
  void tick_through(std::int64_t from, std::int64_t to, const observe::Observation& o = away_sample()) {
    for (std::int64_t t = from; t <= to; t += 1000) tick_at(t, o);
  }
  const std::vector<Change>& changes() const { return changes_; }

 private:
  engine::Engine make_engine(std::int64_t start) {
    engine::Engine e = support::engine_in(dir_.path());
    e.changed = true;  // as a new record starts
    *clock_ = start;
    e.ports.now = [clock = clock_] { return *clock; };
    return e;
  }

  support::TempDir dir_;
  std::shared_ptr<std::int64_t> clock_ = std::make_shared<std::int64_t>(0);
  std::shared_ptr<fake::Host> host_ = std::make_shared<fake::Host>();
  std::vector<Change> changes_;
  engine::Shared shared_;
};

struct TurnCase {
  const char* zone;
  const char* what;
  std::int64_t turn;  // the first instant of the new local date
};

// Idle or paused, the only notifications are the first one and the one at
// the turn, which comes with the tick at midnight and counts nothing yet.
void expect_one_change_at_the_turn(const TurnCase& c) {
  support::ScopedTimeZone tz(c.zone);
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(std::string(c.zone) + ", " + c.what + (paused ? ", paused" : ", idle"));
    const std::int64_t start = c.turn - kSpanEndsBeforeTurnMs;
    Desk desk(start, kSpanMs, paused);
    desk.tick_through(start, c.turn + 5000);
    EXPECT_EQ(desk.changes(), (std::vector<Change>{{start, kSpanMs}, {c.turn, 0}}));
    desk.tick_through(c.turn + 6000, c.turn + 60'000);
    EXPECT_EQ(desk.changes().size(), 2u);  // the new day is quiet again
  }
}

TEST(DayTurn, TodayStartsAgainAtMidnight) {
  const TurnCase cases[] = {
      {"Europe/Berlin", "an ordinary day", utc_ms(2026, 3, 7, 23)},
      {"Europe/Berlin", "after a day of 23 hours", utc_ms(2026, 3, 29, 22)},
      {"Europe/Berlin", "after a day of 25 hours", utc_ms(2026, 10, 25, 23)},
  };
  for (const auto& c : cases) expect_one_change_at_the_turn(c);
}

// Zones whose clocks change at or over midnight: the turn is where the date
// turns, which is not always where the day's window ends.
TEST(DayTurn, ClocksChangedAroundMidnight) {
  const TurnCase cases[] = {
      // 24:00 becomes 01:00: the new day begins at the jump.
      {"America/Santiago", "clocks forward at midnight", utc_ms(2026, 9, 6, 4)},
      // 24:00 becomes 23:00: the day's window ends at 03:00Z, but the date
      // turns only when midnight comes round again, an hour later.
      {"America/Santiago", "clocks back at midnight", utc_ms(2026, 4, 5, 4)},
      // Into a day whose end the clock jumps over: it has no window at all.
      {support::kJumpOverMidnight, "a day without a window", utc_ms(2026, 3, 29)},
  };
  for (const auto& c : cases) expect_one_change_at_the_turn(c);
}

TEST(DayTurn, AClockSetBackOverMidnightTurnsTheDayBack) {
  support::ScopedTimeZone tz("Europe/Berlin");
  const std::int64_t turn = utc_ms(2026, 3, 7, 23);
  const std::int64_t start = turn - kSpanEndsBeforeTurnMs;
  Desk desk(start, kSpanMs, false);
  desk.tick_through(start, turn + 3000);
  desk.tick_through(turn - 30'000, turn - 25'000);  // set back: yesterday again
  desk.tick_through(turn + 4000, turn + 6000);      // and forward once more
  EXPECT_EQ(desk.changes(),
            (std::vector<Change>{{start, kSpanMs}, {turn, 0}, {turn - 30'000, kSpanMs}, {turn + 4000, 0}}));
}

// Samples over a stretch of seconds from the start: one application, or away.
struct Stretch {
  std::int64_t from_s, to_s;
  observe::Observation sample;
};

struct MinuteCase {
  const char* what;
  bool paused;
  std::int64_t start;
  std::vector<Stretch> stretches;
  std::vector<Change> want;  // times in seconds from the start
};

// 33:50 filed, so a span that counted from its first second would take the
// total to 34:00 after 10 s; a span counts from 20 s on.
constexpr std::int64_t kFiledMs = 33 * 60'000 + 50'000;

TEST(TodayTotal, TheTrayHearsOfEachNewWholeMinute) {
  support::ScopedTimeZone tz("Europe/Berlin");
  const std::int64_t turn = utc_ms(2026, 3, 7, 23);
  const std::int64_t evening = turn - 3 * 3'600'000;
  const auto code = sample("code", 0.0);
  const auto notepad = sample("notepad", 0.0);
  const auto away = away_sample();
  const std::int64_t f = kFiledMs;
  constexpr To tray = To::tray;
  const MinuteCase cases[] = {
      {"a span running for four minutes: the tray at 35:00, 36:00 and 37:00",
       false,
       evening,
       {{0, 240, code}},
       {{0, f}, {20, f + 20'000}, {70, f + 70'000, tray}, {130, f + 130'000, tray}, {190, f + 190'000, tray}}},
      {"away after 80 s: the span stays open but stands, and so does the tray",
       false,
       evening,
       {{0, 80, code}, {81, 290, away}},
       {{0, f}, {20, f + 20'000}, {70, f + 70'000, tray}, {81, f + 80'000}}},
      {"paused: nothing runs", true, evening, {{0, 240, code}}, {{0, f}}},
      {"a span of 19 s counts nothing; the next counts from its 20th second",
       false,
       evening,
       {{0, 18, code}, {19, 100, notepad}},
       {{0, f}, {19, f}, {39, f + 20'000}, {89, f + 70'000, tray}}},
      {"over midnight: the new day starts at 0:00 and counts on by itself",
       false,
       turn - 100'000,
       {{0, 230, code}},
       {{0, f}, {20, f + 20'000}, {70, f + 70'000, tray}, {100, 0}, {160, 60'000, tray}, {220, 120'000, tray}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Desk desk(c.start, kFiledMs, c.paused);
    for (const auto& s : c.stretches) desk.tick_through(c.start + s.from_s * 1000, c.start + s.to_s * 1000, s.sample);
    std::vector<Change> want = c.want;
    for (auto& w : want) w.at = c.start + w.at * 1000;
    EXPECT_EQ(desk.changes(), want);
  }
}

}  // namespace
