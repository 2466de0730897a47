// Pausing between stretches of work, through the tick and the dispatcher as
// the program runs them: the time spent paused belongs to no span, however
// soon work goes on and on whichever window, also after a restart while
// paused. What counts is what the day file holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/actions/dispatcher.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/tick.hpp"
#include "store/days.hpp"
#include "store/files.hpp"
#include "support/day_files.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"
#include "test_clock.hpp"

namespace {

using actions_test::kT0;

constexpr std::int64_t kSecond = 1000;

struct Stretch {
  std::string exe;
  std::int64_t seconds = 0;
};

// A filed span as far as this test cares: whose, and from when to when.
struct Filed {
  std::string subject;
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool operator==(const Filed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Filed& f) {
  return os << f.subject << " [" << f.start << ", " << f.end << "]";
}

observe::Observation in_front(const std::string& exe) {
  observe::Observation o;
  o.exe = exe;
  o.app = exe.substr(0, exe.find('.'));
  o.title = "Untitled - " + *o.app;
  o.can_read_titles = true;
  return o;
}

class Pause : public ::testing::Test {
 protected:
  // One sample a second while the stretch lasts; the clock then stands at its end.
  void work(const Stretch& s) {
    const std::int64_t from = clock_.now();
    for (std::int64_t t = from; t < from + s.seconds * kSecond; t += kSecond) {
      clock_.set(t);
      engine::tick(shared_, in_front(s.exe), t);
    }
    clock_.set(from + s.seconds * kSecond);
  }
  void wait(std::int64_t seconds) { clock_.set(clock_.now() + seconds * kSecond); }
  void set_paused(bool paused) { engine::act(shared_, Action{Action::SetPaused{paused}}); }

  // The program ends while paused; a new engine record is read from its files.
  void restart() {
    std::filesystem::path data, history;
    {
      auto g = shared_.lock();
      data = g->data_dir;
      history = g->history_dir;
    }
    engine::Engine e(store::load_state(data, clock_.now()));
    e.data_dir = data;
    e.history_dir = history;
    e.ports.now = clock_.port();
    shared_ = engine::Shared(std::move(e), host_);
  }

  std::vector<Filed> day_file() {
    const auto spans = support::read_spans(store::day_file(shared_.lock()->history_dir, store::day_key(kT0)));
    std::vector<Filed> out;
    if (spans)
      for (const auto& s : *spans) out.push_back({s.subject, s.startedAt, s.endedAt});
    return out;
  }

  support::TempDir dir_;
  support::ScopedTimeZone tz_{"UTC"};
  actions_test::TestClock clock_;
  std::shared_ptr<fake::Host> host_ = std::make_shared<fake::Host>();
  engine::Shared shared_{actions_test::clocked_engine(dir_.path(), clock_), host_};
};

TEST_F(Pause, NoSpanCoversTheTimeSpentPaused) {
  struct Case {
    const char* name;
    std::int64_t paused_s;
    bool restart;  // the program starts again while paused
    std::vector<Stretch> then;
    // After the first stretch, relative to the end of the pause.
    std::vector<Filed> filed_after;
  };
  const Case cases[] = {
      {"same window after 10 s", 10, false, {{"notepad.exe", 30}}, {{"notepad.exe", 0, 30}}},
      {"same window after 60 s", 60, false, {{"notepad.exe", 30}}, {{"notepad.exe", 0, 30}}},
      {"same window after 100 s", 100, false, {{"notepad.exe", 30}}, {{"notepad.exe", 0, 30}}},
      {"same window after 5 min", 300, false, {{"notepad.exe", 30}}, {{"notepad.exe", 0, 30}}},
      {"another window", 60, false, {{"calc.exe", 30}}, {{"calc.exe", 0, 30}}},
      {"another window for a moment, then the same",
       30,
       false,
       {{"calc.exe", 10}, {"notepad.exe", 30}},
       {{"notepad.exe", 10, 40}}},
      {"same window after 60 s and a restart", 60, true, {{"notepad.exe", 30}}, {{"notepad.exe", 0, 30}}},
  };
  int folder = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.set(kT0);
    shared_ = engine::Shared(actions_test::clocked_engine(dir_ / std::to_string(++folder), clock_), host_);

    work({"notepad.exe", 40});
    const std::int64_t paused_at = clock_.now();
    set_paused(true);
    wait(c.paused_s);
    if (c.restart) restart();
    const std::int64_t resumed_at = clock_.now();
    set_paused(false);
    for (const auto& s : c.then) work(s);
    set_paused(true);  // files what runs

    std::vector<Filed> expected{{"notepad.exe", kT0, paused_at}};
    for (const auto& f : c.filed_after)
      expected.push_back({f.subject, resumed_at + f.start * kSecond, resumed_at + f.end * kSecond});
    const auto filed = day_file();
    EXPECT_EQ(filed, expected);
    for (const auto& f : filed) EXPECT_TRUE(f.end <= paused_at || f.start >= resumed_at) << f;
  }
}

}  // namespace
