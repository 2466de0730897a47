// The turn of the local day reaches the host though the user does nothing:
// today's total starts again at midnight.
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

observe::Observation away_sample() {
  observe::Observation o;
  o.exe = "explorer.exe";
  o.app = "explorer";
  o.can_read_titles = true;
  o.idle_seconds = 600.0;
  return o;
}

// What the host was told, and when by the engine's clock.
struct Change {
  std::int64_t at;
  std::int64_t today_total_ms;
  bool operator==(const Change&) const = default;
};

void PrintTo(const Change& c, std::ostream* os) { *os << "{at " << c.at << ", total " << c.today_total_ms << "}"; }

// An engine on a clock the test sets, with 33 minutes filed before the local
// day turns.
class Desk {
 public:
  Desk(std::int64_t turn, bool paused) : shared_(make_engine(turn - kSpanEndsBeforeTurnMs), host_) {
    host_->on_changed = [this](const engine::Snapshot&, std::int64_t total) { changes_.push_back({*clock_, total}); };
    auto g = shared_.lock();
    const std::int64_t end = turn - kSpanEndsBeforeTurnMs;
    store::record_span(*g, support::span("before-midnight", end - kSpanMs, end), end);
    g->prefs.paused = paused;
  }

  // One sample, taken as the observer thread takes it: at the engine's clock.
  void tick_at(std::int64_t t) {
    *clock_ = t;
    engine::tick(shared_, away_sample());
  }
  // A sample once a second over [from, to].
  void tick_through(std::int64_t from, std::int64_t to) {
    for (std::int64_t t = from; t <= to; t += 1000) tick_at(t);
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
    Desk desk(c.turn, paused);
    const std::int64_t start = c.turn - kSpanEndsBeforeTurnMs;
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
  Desk desk(turn, false);
  desk.tick_through(start, turn + 3000);
  desk.tick_through(turn - 30'000, turn - 25'000);  // set back: yesterday again
  desk.tick_through(turn + 4000, turn + 6000);      // and forward once more
  EXPECT_EQ(desk.changes(),
            (std::vector<Change>{{start, kSpanMs}, {turn, 0}, {turn - 30'000, kSpanMs}, {turn + 4000, 0}}));
}

}  // namespace
