#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/restart_policy.hpp"
#include "shell/tray.hpp"

namespace {

using namespace std::chrono_literals;
using shell::RestartPolicy;

// One event on the given clock: a failure at `at` (ms after the start), or
// the user showing the window.
struct Event {
  std::chrono::milliseconds at;
  bool shown = false;
};
Event fail(std::chrono::milliseconds at) { return {at}; }
Event show(std::chrono::milliseconds at) { return {at, true}; }

// What the rule said to each event, a letter each: r restart, g give up,
// t a retry granted, - a showing that changed nothing.
std::string steps(RestartPolicy& rule, const std::vector<Event>& events) {
  const RestartPolicy::Clock::time_point start{};
  std::string out;
  for (const Event& e : events) {
    if (e.shown) {
      out += rule.retry() ? 't' : '-';
    } else {
      out += rule.failed(start + e.at) == RestartPolicy::Step::restart ? 'r' : 'g';
    }
  }
  return out;
}

TEST(RestartPolicy, RestartsAFewTimesInAShortWhileThenWaitsForTheUser) {
  // The production rule: three restarts within a minute.
  ASSERT_EQ(shell::kPageRestartLimit.restarts, 3);
  ASSERT_EQ(shell::kPageRestartLimit.span, 60s);
  struct Case {
    const char* name;
    std::vector<Event> events;
    const char* steps;
  };
  const std::vector<Case> cases = {
      {"one crash comes back", {fail(0s)}, "r"},
      {"the fourth within a minute gives up", {fail(0s), fail(1s), fail(2s), fail(3s)}, "rrrg"},
      {"given up, it stays so", {fail(0s), fail(1s), fail(2s), fail(3s), fail(10min)}, "rrrgg"},
      // The oldest restart leaves the span exactly a minute after it.
      {"a minute later the first is forgotten", {fail(0s), fail(1s), fail(2s), fail(60s)}, "rrrr"},
      {"a moment short of it is not", {fail(0s), fail(1s), fail(2s), fail(59999ms)}, "rrrg"},
      {"a page dying now and then always comes back",
       {fail(0s), fail(25s), fail(50s), fail(75s), fail(100s), fail(125s), fail(150s)},
       "rrrrrrr"},
      // Showing the window while the page is fine asks for nothing.
      {"shown with a page", {show(0s), fail(1s), show(2s)}, "-r-"},
      // The user's try is one try: dying again at once gives up at once ...
      {"a retry dying at once", {fail(0s), fail(1s), fail(2s), fail(3s), show(5s), fail(6s)}, "rrrgtg"},
      {"shown twice, one retry", {fail(0s), fail(1s), fail(2s), fail(3s), show(5s), show(6s)}, "rrrgt-"},
      // ... and a page that then holds for a while gets the whole rule again.
      {"a retry that holds",
       {fail(0s), fail(1s), fail(2s), fail(3s), show(5s), fail(2min), fail(2min + 1s), fail(2min + 2s),
        fail(2min + 3s)},
       "rrrgtrrrg"},
  };
  for (const auto& c : cases) {
    RestartPolicy rule;
    EXPECT_EQ(steps(rule, c.events), c.steps) << c.name;
    EXPECT_EQ(rule.given_up(), std::string(c.steps).ends_with('g')) << c.name;
  }
}

TEST(RestartPolicy, KeepsToTheLimitItIsGiven) {
  RestartPolicy once({.restarts = 1, .span = 10s});
  EXPECT_EQ(steps(once, {fail(0s), fail(9s), show(10s), fail(20s), fail(25s)}), "rgtrg");
  RestartPolicy never({.restarts = 0, .span = 10s});
  EXPECT_EQ(steps(never, {fail(0s), show(1s), fail(1h)}), "gtg");
}

TEST(RestartPolicy, TheNoticeSaysWhatGoesOnAndHowToGetThePageBack) {
  const std::string notice = shell::page_given_up_notice();
  EXPECT_NE(notice.find("Tracking goes on"), std::string::npos) << notice;
  // The tray's own item, as the menu names it.
  EXPECT_NE(notice.find("\u201c" + std::string(shell::kOpenWindowItem) + "\u201d"), std::string::npos) << notice;
}

}  // namespace
