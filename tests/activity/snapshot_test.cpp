// The UI snapshot, today's total, the notification steps and the stop hook.
#include "engine/core/snapshot.hpp"

#include <gtest/gtest.h>

#include "common/clock.hpp"
#include "engine/core/store_days.hpp"
#include "observe/observation.hpp"
#include "store/days.hpp"
#include "store/files.hpp"
#include "support/fake_host.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

class SnapshotTest : public ::testing::Test {
 protected:
  // Berlin time, so day keys and midnight follow a zone other than UTC.
  SnapshotTest() : tz_("Europe/Berlin"), e_(support::engine_in(dir_.path())) {}
  // Puts a span straight into the day cache under its start day.
  void file(std::string bundle, std::string app, std::int64_t start, std::int64_t end) {
    // The id joins bundle and start, so spans of one bundle at different times stay distinct.
    Span s{.id = bundle + std::to_string(start),
           .subject = bundle,
           .app = std::move(app),
           .bundleId = bundle,
           .startedAt = start,
           .endedAt = end};
    // Filed whole under the start's day, even when the span runs past midnight.
    store::day(e_, store::day_key(start)).push_back(std::move(s));
  }

  support::TempDir dir_;
  support::ScopedTimeZone tz_;
  engine::Engine e_;
};

TEST_F(SnapshotTest, RunningSpanCountsFromTwentySeconds) {
  // Wall-clock time, so the expectations below allow for a run just after midnight.
  const std::int64_t now = now_ms();
  for (std::int64_t length : {19'000, 20'000}) {
    e_.tracker.open = Span{.id = "run", .subject = "a", .startedAt = now - length, .endedAt = now};
    const auto s = engine::snapshot(e_);
    // A running span under 20'000 ms is left out of the snapshot and today's total.
    EXPECT_EQ(s.open.has_value(), length >= 20'000);
    const auto total = engine::today_total_ms(e_);
    // The span may straddle midnight only if the test runs just after it.
    const auto window = store::day_window(store::day_key(now));
    // Only the part after today's midnight counts: with now 5'000 ms past midnight and a 20'000 ms
    // span, the total is 5'000.
    EXPECT_EQ(total, length >= 20'000 ? now - std::max(window->start, now - length) : 0);
  }
}

TEST_F(SnapshotTest, TodayCountsOnlyThePartAfterMidnight) {
  const std::int64_t now = now_ms();
  const auto window = store::day_window(store::day_key(now));
  ASSERT_TRUE(window);
  file("a", "A", window->start - 600'000, window->start + 60'000);  // filed under yesterday
  file("b", "B", window->start + 120'000, window->start + 180'000);
  file("c", "C", window->start + 150'000, window->start + 160'000);  // overlaps are not merged
  // a counts its 60'000 ms after midnight, b 60'000 and c another 10'000 though it lies inside b:
  // 130'000.
  const std::int64_t expected = window->start + 120'000 <= now ? 60'000 + 60'000 + 10'000 : 0;
  // Skipped in the first three minutes after midnight, when b and c would still lie partly ahead
  // of now.
  if (window->start + 180'000 <= now) {
    EXPECT_EQ(engine::today_total_ms(e_), expected);
  }
}

TEST_F(SnapshotTest, KnownAppsLatestNameAndOrder) {
  const std::int64_t now = now_ms();
  file("x.exe", "beta", now - 3 * store::kDayMs, now - 3 * store::kDayMs + 30'000);
  file("b.exe", "alpha", now - 2 * store::kDayMs, now - 2 * store::kDayMs + 30'000);
  file("a.exe", "Alpha", now - 2 * store::kDayMs, now - 2 * store::kDayMs + 30'000);
  file("c.exe", "Old name", now - 5 * store::kDayMs, now - 5 * store::kDayMs + 30'000);
  file("c.exe", "New name", now - 1 * store::kDayMs, now - 1 * store::kDayMs + 30'000);
  file("gone.exe", "Too old", now - 40 * store::kDayMs, now - 40 * store::kDayMs + 30'000);
  e_.tracker.open = Span{.id = "r",
                         .subject = "run.exe",
                         .app = "Running",
                         .bundleId = "run.exe",
                         .startedAt = now - 60'000,
                         .endedAt = now};
  const auto s = engine::snapshot(e_);
  // One entry per bundle with its latest name (c.exe's name from one day ago beats five days ago),
  // sorted by name regardless of case; gone.exe, filed 40 days back, and the running span's app
  // are left out.
  const std::vector<engine::KnownApp> expected = {
      {"a.exe", "Alpha"}, {"b.exe", "alpha"}, {"x.exe", "beta"}, {"c.exe", "New name"}};
  EXPECT_EQ(s.knownApps, expected);
}

TEST_F(SnapshotTest, BrowsersAndTheirAccess) {
  const std::int64_t now = now_ms();
  file("chrome.exe", "Chrome", now - 100'000, now - 50'000);
  file("com.google.Chrome", "Chrome mac", now - 100'000, now - 50'000);  // a browser, not supported here
  file("code.exe", "Code", now - 100'000, now - 50'000);                 // not a browser
  e_.browser_access["msedge.exe"] = BrowserAccess::granted;              // never tracked: catalogue name
  e_.browser_access["mystery.exe"] = BrowserAccess::unsupported;         // no name at all: its id
  const auto s = engine::snapshot(e_);
  // chrome.exe has no entry in browser_access yet shows as granted.
  const std::vector<engine::BrowserEntry> expected = {
      {"chrome.exe", "Chrome", BrowserAccess::granted},
      {"com.google.Chrome", "Chrome mac", BrowserAccess::unsupported},
      {"msedge.exe", "Edge", BrowserAccess::granted},
      {"mystery.exe", "mystery.exe", BrowserAccess::unsupported},
  };
  EXPECT_EQ(s.browsers, expected);
}

TEST_F(SnapshotTest, AccountPartsNeedTheDeviceToken) {
  e_.connection = Connection{.baseUrl = "https://example.test", .device = {}, .userName = "u"};
  e_.pairing = Pairing{.pairingId = "p", .pollSecret = "secret", .userCode = "ABCD"};
  auto s = engine::snapshot(e_);
  // Without a device token the snapshot hides the connection and the projects, though the record
  // has a connection; the pairing is shown with pollSecret blanked in the copy.
  EXPECT_FALSE(s.connection);
  EXPECT_FALSE(s.projects);
  ASSERT_TRUE(s.pairing);
  EXPECT_EQ(s.pairing->pollSecret, "");
  EXPECT_EQ(e_.pairing->pollSecret, "secret");  // the record keeps it
  e_.device_token = "token";
  s = engine::snapshot(e_);
  EXPECT_TRUE(s.connection);
}

TEST_F(SnapshotTest, ObservationFlags) {
  auto s = engine::snapshot(e_);
  EXPECT_TRUE(s.canReadTitles);  // nothing observed yet
  EXPECT_FALSE(s.idle);
  EXPECT_EQ(s.platform, engine::kPlatform);
  // Title reading follows the last observation, and idle follows away.
  e_.last_observation = observe::Observation{.can_read_titles = false};
  e_.away = true;
  s = engine::snapshot(e_);
  EXPECT_FALSE(s.canReadTitles);
  EXPECT_TRUE(s.idle);
  // own_window set overrides away: the snapshot no longer reports idle.
  e_.own_window = true;
  EXPECT_FALSE(engine::snapshot(e_).idle);
}

TEST(Notification, HostRunsWithTheLockReleasedAndOncePerChange) {
  support::TempDir dir;
  engine::Engine e = support::engine_in(dir.path());
  e.changed = true;  // as a new record starts
  auto host = std::make_shared<fake::Host>();
  engine::Shared shared(std::move(e), host);
  // Checks on every host call that the lock was released first.
  host->on_call = [&] { EXPECT_TRUE(shared.try_lock().has_value()); };

  shared.emit_if_changed(shared.lock());  // a new record starts with a change due
  // The first emit cleared changed, so this one sends nothing.
  shared.emit_if_changed(shared.lock());
  EXPECT_EQ(host->count(fake::HostOp::changed), 1u);

  {
    auto g = shared.lock();
    g->changed = true;
    g->prefs.paused = true;
    g->changed = true;  // two changes, one notification with the later state
    shared.emit_if_changed(std::move(g));
  }
  bool paused_seen = false;
  host->on_changed = [&](const engine::Snapshot& s, std::int64_t) { paused_seen = s.prefs.paused; };
  // The snapshot passed on carries the pause set above, making three calls in all.
  shared.emit(shared.lock());  // unconditional
  EXPECT_TRUE(paused_seen);
  EXPECT_EQ(host->count(fake::HostOp::changed), 3u);
  // Emitting clears changed.
  EXPECT_FALSE(shared.lock()->changed);
}

TEST(Notification, StopFilesTheRunningSpanAndNotifiesOnce) {
  support::TempDir dir;
  engine::Engine e = support::engine_in(dir.path());
  const std::int64_t now = now_ms();
  e.tracker.open =
      Span{.id = "run", .subject = "a", .app = "A", .bundleId = "a", .startedAt = now - 60'000, .endedAt = now - 1000};
  auto host = std::make_shared<fake::Host>();
  engine::Shared shared(std::move(e), host);
  // Ends the running span at the stop's time, keeps it as recent and writes state.json, with one
  // notification.
  engine::stop(shared);
  EXPECT_EQ(host->count(fake::HostOp::changed), 1u);
  auto g = shared.lock();
  EXPECT_FALSE(g->tracker.open);
  ASSERT_TRUE(g->tracker.recent);
  EXPECT_GE(g->tracker.recent->endedAt, now);  // ended at the stop, not at the last sample
  EXPECT_TRUE(std::filesystem::exists(g->data_dir / "state.json"));
  g.unlock();

  engine::stop(shared);  // nothing running: still saves and notifies once
  // The second stop adds exactly one more notification.
  EXPECT_EQ(host->count(fake::HostOp::changed), 2u);
}

}  // namespace
