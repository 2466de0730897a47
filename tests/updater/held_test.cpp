// What happens to a held update: the prompt's answers, installing, the host's
// beta and manual-check operations, and the periodic thread.
#include <gtest/gtest.h>

#include <thread>

#include "support/eventually.hpp"
#include "update_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using support::bytes_of;
using HeldTest = support::UpdateFlow;

// Appended to every message that reports a failed install.
const std::string kFailedTail = "\n\nvemlo keeps running. You can also download the new version from vemlo.app.";

// Restart now is answered on its own thread, so the test waits for the answer. Then the held bytes
// are installed once, the shell restarts once and nothing stays held.
TEST_F(HeldTest, RestartNowInstallsTheHeldPackageAndRestarts) {
  shell->answer = true;
  publish("stable", "2.4.0", "new program");
  ASSERT_TRUE(updater::check_and_download(flow));
  ASSERT_TRUE(shell->wait_for_answers(1));
  EXPECT_EQ(installed, (std::vector<std::vector<unsigned char>>{bytes_of("new program")}));
  EXPECT_EQ(shell->restarts(), 1);
  EXPECT_FALSE(updater::pending_version(*flow.pending));
  EXPECT_TRUE(errors().empty());
}

// The install callback checks that the stop hook has already delivered the pending change by the
// time install runs.
TEST_F(HeldTest, InstallingRunsTheStopHookFirst) {
  // The stop hook notifies when it changed something: a pending change shows it ran.
  shared.lock()->changed = true;
  flow.install = [this](std::span<const unsigned char>) -> updater::Result<void> {
    EXPECT_EQ(host->count(fake::HostOp::changed), 1u);
    return {};
  };
  publish("stable", "2.4.0", "new program");
  ASSERT_TRUE(updater::check_and_download(flow));
  // check_and_download already delivered the first change, so the host is cleared and the change
  // set again; the count inside install then proves the stop hook ran.
  host->clear();
  shared.lock()->changed = true;
  updater::install_pending(flow);
  EXPECT_EQ(shell->restarts(), 1);
}

// Later leaves the update held, and install_pending then installs the held bytes with no new
// request and restarts.
TEST_F(HeldTest, LaterKeepsTheUpdateAndTheTrayItemInstallsItWithoutANewDownload) {
  shell->answer = false;
  publish("stable", "2.4.0", "new program");
  ASSERT_TRUE(updater::check_and_download(flow));
  ASSERT_TRUE(shell->wait_for_answers(1));
  EXPECT_EQ(updater::pending_version(*flow.pending), "2.4.0");
  EXPECT_TRUE(installed.empty());
  const auto requests = server.seen().size();
  updater::install_pending(flow);  // the tray's "update" item
  EXPECT_EQ(installed.size(), 1u);
  EXPECT_EQ(server.seen().size(), requests);
  EXPECT_EQ(shell->restarts(), 1);
}

// A failing install writes an error line, shows the failure with the tail, drops the held update
// and does not restart.
TEST_F(HeldTest, AFailedInstallIsToldAndTheUpdateIsGone) {
  install_result = std::unexpected(updater::Error{"disk full"});
  publish("stable", "2.4.0", "new program");
  ASSERT_TRUE(updater::check_and_download(flow));
  const int refreshes = shell->tray_refreshes();
  updater::install_pending(flow);
  EXPECT_EQ(errors(), (std::vector<std::string>{"vemlo: update install failed: disk full"}));
  EXPECT_EQ(
      shell->messages(),
      (std::vector<fake::Message>{{"Update failed", "The update could not be installed: disk full" + kFailedTail}}));
  EXPECT_FALSE(updater::pending_version(*flow.pending));
  EXPECT_EQ(shell->restarts(), 0);
  EXPECT_EQ(shell->tray_refreshes(), refreshes + 1);  // the tray stops offering it
}

// Flipping one bit of the held bytes makes the stored signature fail at install time, so nothing
// is installed and the failure is shown.
TEST_F(HeldTest, HeldBytesAreCheckedAgainBeforeTheyAreInstalled) {
  publish("stable", "2.4.0", "new program");
  ASSERT_TRUE(updater::check_and_download(flow));
  auto held = flow.pending->take();
  ASSERT_TRUE(held);
  held->bytes.back() ^= 1;
  flow.pending->put(std::move(*held));
  updater::install_pending(flow);
  EXPECT_TRUE(installed.empty());
  EXPECT_EQ(
      errors(),
      (std::vector<std::string>{"vemlo: update install failed: the update's signature does not match its package"}));
  EXPECT_EQ(shell->messages().at(0).text,
            "The update could not be installed: the update's signature does not match its package" + kFailedTail);
}

// With nothing held, install_pending returns before the stop hook, so the pending change stays
// undelivered and no message appears.
TEST_F(HeldTest, InstallingWithNothingHeldDoesNothing) {
  shared.lock()->changed = true;
  updater::install_pending(flow);
  EXPECT_TRUE(installed.empty());
  EXPECT_EQ(host->count(fake::HostOp::changed), 0u);  // not even the stop hook
  EXPECT_TRUE(shell->messages().empty());
}

// A held update is offered again from memory: a second question, and no new request to the server.
TEST_F(HeldTest, CheckUpdatesOffersAHeldUpdateAgainWithoutAskingTheServer) {
  publish("stable", "2.4.0", "new program");
  ASSERT_TRUE(updater::check_and_download(flow));
  const auto requests = server.seen().size();
  updater::check_updates(flow);
  EXPECT_EQ(shell->questions().size(), 2u);
  EXPECT_EQ(shell->questions().back().text,
            "vemlo Desktop 2.4.0 is ready. Restart now to update? Tracking goes on right after the restart.");
  // The sleep gives any check thread time to show itself as a request.
  std::this_thread::sleep_for(100ms);  // a check thread, were one started, would have asked by now
  EXPECT_EQ(server.seen().size(), requests);
}

// With nothing held, check_updates checks on a separate thread, so the test waits for the message.
TEST_F(HeldTest, CheckUpdatesWithNothingHeldChecksOnAThreadOfItsOwn) {
  publish("stable", "2.3.0", "same");
  updater::check_updates(flow);
  ASSERT_TRUE(shell->wait_for_messages(1));
  EXPECT_EQ(shell->messages(),
            (std::vector<fake::Message>{{"Check for updates", "vemlo Desktop 2.3.0 is the newest version."}}));
}

// Switching beta off drops a held update only when its version has a pre-release part. Build
// metadata alone counts as a release, and switching beta on keeps everything. The tray is
// refreshed only when something is dropped.
TEST_F(HeldTest, SwitchingBetaOffDropsOnlyAHeldPreRelease) {
  struct Case {
    const char* version;
    bool beta;
    bool stays;
  };
  const Case cases[] = {
      {"2.4.0-beta.1", false, false},
      {"2.4.0", false, true},
      {"2.4.0+build.5", false, true},
      {"2.4.0-beta.1", true, true},
  };
  for (const auto& c : cases) {
    // Each case puts its own update into the emptied slot; the take at the end of the loop empties
    // it again.
    flow.pending->put({updater::Update{.version = c.version}, bytes_of("x")});
    const int refreshes = shell->tray_refreshes();
    updater::beta_changed(flow, c.beta);
    EXPECT_EQ(updater::pending_version(*flow.pending).has_value(), c.stays) << c.version << " beta " << c.beta;
    EXPECT_EQ(shell->tray_refreshes(), refreshes + (c.stays ? 0 : 1)) << c.version;
    (void)flow.pending->take();
  }
}

// Runs run_periodic on a jthread; TearDown requests a stop and joins, so the thread never outlives
// the fixture.
class PeriodicTest : public support::UpdateFlow {
 protected:
  void start() {
    // The flow is copied into the thread; the copy reaches the same pending slot through its
    // pointer, and beta_changed on the fixture's flow wakes the thread.
    thread = std::jthread([a = flow](std::stop_token stop) { updater::run_periodic(a, stop); });
  }
  void TearDown() override {
    thread.request_stop();
    if (thread.joinable()) thread.join();
  }
  std::jthread thread;
};

// The thread checks stable once at start. beta_changed wakes it at once, and with beta on it asks
// both channels and downloads the beta.
TEST_F(PeriodicTest, ChecksAtStartAndAtOnceWhenBetaChanges) {
  publish("stable", "2.3.0", "same");
  publish("beta", "2.4.0-beta.1", "beta");
  start();
  ASSERT_TRUE(server.wait_for_requests(1));
  // The pause shows that no further request followed the first.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server.paths(), (std::vector<std::string>{"/stable/linux/x86_64/latest.json"}));

  set_beta(true);
  updater::beta_changed(flow, true);
  // Four requests in all: the first stable check, then stable, beta and the beta package.
  ASSERT_TRUE(server.wait_for_requests(4));  // stable, beta, package
  const auto paths = server.paths();
  EXPECT_EQ(paths[1], "/stable/linux/x86_64/latest.json");
  EXPECT_EQ(paths[2], "/beta/linux/x86_64/latest.json");
  EXPECT_EQ(paths[3], "/beta/vemlo-desktop-2.4.0-beta.1");
  EXPECT_TRUE(support::eventually([&] { return updater::pending_version(*flow.pending).has_value(); }));
  EXPECT_EQ(updater::pending_version(*flow.pending), "2.4.0-beta.1");
}

// While an update is held, wakes make no request; after take empties the slot, the next wake
// checks again.
TEST_F(PeriodicTest, DoesNotCheckWhileAnUpdateIsHeld) {
  publish("stable", "2.4.0", "new");
  flow.pending->put({updater::Update{.version = "2.4.0"}, bytes_of("x")});
  start();
  for (int i = 0; i < 3; ++i) {
    updater::beta_changed(flow, true);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(server.seen().empty());
  // Once the update is gone (installed or dropped), the next wake checks again.
  (void)flow.pending->take();
  updater::beta_changed(flow, true);
  EXPECT_TRUE(server.wait_for_requests(1));
}

// Nothing is published at first, so the start check fails with 404 and is written. After
// publishing, a wake checks again and succeeds, so exactly one error line remains.
TEST_F(PeriodicTest, AFailedCheckIsWrittenAndTheThreadGoesOn) {
  start();
  ASSERT_TRUE(server.wait_for_requests(1));
  publish("stable", "2.3.0", "same");
  updater::beta_changed(flow, false);
  ASSERT_TRUE(server.wait_for_requests(2));
  ASSERT_TRUE(support::eventually([&] { return !errors().empty(); }));
  EXPECT_EQ(errors(),
            (std::vector<std::string>{"vemlo: update check failed: Release file request failed with status: 404"}));
}

// error_line writes its text plus one newline to standard error.
TEST(ErrorLines, GoToStandardErrorEachOnItsOwnLine) {
  auto host = std::make_shared<fake::Host>();
  support::TempDir dir;
  engine::Shared shared(support::engine_in(dir / "app"), host);
  updater::Flow flow(shared, std::make_shared<fake::Shell>(), std::make_shared<updater::Pending>(),
                     std::make_shared<updater::Wake>(), updater::shipped_settings("vemlo Desktop", "2.3.0"));
  testing::internal::CaptureStderr();
  flow.error_line("vemlo: update check failed: offline");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vemlo: update check failed: offline\n");
}

}  // namespace
