#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/minimized_release.hpp"

namespace {

using namespace std::chrono_literals;

// A timer the test fires by hand; what the rule asked of it goes into the
// same log as the releases and restores, so their order shows.
class HandTimer final : public shell::ReleaseTimer {
 public:
  explicit HandTimer(std::string& log) : log_(log) {}
  void start(std::chrono::milliseconds delay, std::function<void()> due) override {
    log_ += "start,";
    delay_ = delay;
    due_ = std::move(due);
  }
  void stop() override {
    log_ += "stop,";
    // A late timer: its firing was already queued when it was stopped.
    if (!late) due_ = nullptr;
  }
  // Fires the pending timer as the loop would; nothing when none is pending.
  void fire() {
    auto due = std::move(due_);
    due_ = nullptr;
    if (due) due();
  }

  bool late = false;
  std::chrono::milliseconds delay() const { return delay_; }

 private:
  std::string& log_;
  std::chrono::milliseconds delay_{};
  std::function<void()> due_;
};

struct Rested {
  std::string log;
  HandTimer* timer = nullptr;
  std::unique_ptr<shell::MinimizedRelease> rest;

  explicit Rested(std::chrono::milliseconds delay = shell::kReleaseDelay) {
    auto t = std::make_unique<HandTimer>(log);
    timer = t.get();
    rest = std::make_unique<shell::MinimizedRelease>(
        std::move(t), [this] { log += "release,"; }, [this] { log += "restore,"; }, delay);
  }
  // m: minimized, s: shown, t: the timer fires.
  void run(std::string_view events) {
    for (char e : events) {
      if (e == 'm') rest->minimized();
      if (e == 's') rest->shown();
      if (e == 't') timer->fire();
    }
  }
};

TEST(MinimizedRelease, LetsGoOnlyAfterTheDelayAndBuildsAgainOnShow) {
  struct Case {
    const char* events;
    const char* log;
    bool released;
  };
  const std::vector<Case> cases = {
      // Shown again before the delay: nothing let go, the timer stopped.
      {"ms", "start,stop,", false},
      {"mst", "start,stop,", false},
      {"mt", "start,release,", true},
      {"mts", "start,release,restore,", false},
      // Reported twice while waiting: the delay counts from the first.
      {"mmt", "start,release,", true},
      // Reported again while at rest: no second timer, no second release.
      {"mtmt", "start,release,", true},
      // Shown without having been minimized (the first show at start).
      {"s", "", false},
      {"sss", "", false},
      // Shown twice after a release: one rebuild.
      {"mtss", "start,release,restore,", false},
      // A second round after a rebuild starts over.
      {"mtsmt", "start,release,restore,start,release,", true},
      {"mtsms", "start,release,restore,start,stop,", false},
  };
  for (const auto& c : cases) {
    Rested r;
    r.run(c.events);
    EXPECT_EQ(r.log, c.log) << c.events;
    EXPECT_EQ(r.rest->released(), c.released) << c.events;
  }
}

TEST(MinimizedRelease, WaitsTheChosenDelayAndStopsAPendingTimerWhenItEnds) {
  Rested production;
  production.run("m");
  EXPECT_EQ(production.timer->delay(), shell::kReleaseDelay);

  std::string log;
  {
    Rested r(250ms);
    r.run("m");
    EXPECT_EQ(r.timer->delay(), 250ms);
    r.rest.reset();
    log = r.log;
  }
  EXPECT_EQ(log, "start,stop,");

  Rested at_rest;
  at_rest.run("mt");
  at_rest.rest.reset();
  // Nothing pending at rest: nothing to stop.
  EXPECT_EQ(at_rest.log, "start,release,");
}

TEST(MinimizedRelease, AFiringQueuedBeforeTheShowLetsNothingGo) {
  Rested r;
  r.timer->late = true;
  r.run("mst");
  EXPECT_EQ(r.log, "start,stop,");
  EXPECT_FALSE(r.rest->released());
  // And the next round still counts its own delay.
  r.run("mt");
  EXPECT_EQ(r.log, "start,stop,start,release,");
}

}  // namespace
