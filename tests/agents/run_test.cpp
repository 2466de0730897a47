// One pass of the scanner's loop against a real engine record and a recording host.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sources/agents_thread.hpp"
#include "support/fake_host.hpp"
#include "tree.hpp"

namespace {

using agents::AgentKind;
using agents::AgentSession;
using fake::HostOp;

class RunOnceTest : public ::testing::Test {
 protected:
  engine::Shared make(bool agent_context, bool changed) {
    engine::Engine e;
    e.data_dir = dir.path();
    e.history_dir = dir.path() / "history";
    e.prefs.agentContext = agent_context;
    e.changed = changed;
    e.agent_sessions = std::vector<AgentSession>{{.id = "stale", .cwd = "/old"}};
    return engine::Shared(std::move(e), host);
  }

  std::vector<AgentSession> stored(const engine::Shared& shared) {
    const auto guard = shared.lock();
    return guard->agent_sessions;
  }

  agents_test::TempDir dir;
  std::shared_ptr<fake::Host> host = std::make_shared<fake::Host>();
  const std::vector<AgentSession> found = {
      {.id = "a", .cwd = "/w/a", .repo = "a", .updated = 5, .kind = AgentKind::command_line},
      {.id = "b", .cwd = "/w/b", .title = "B", .updated = 7, .kind = AgentKind::desktop_app},
  };
};

TEST_F(RunOnceTest, ScansWithTheLockReleasedAndReplacesTheList) {
  const auto shared = make(true, false);
  int scans = 0;
  engine::run_agents_once(shared, [&] {
    ++scans;
    EXPECT_TRUE(shared.try_lock().has_value()) << "the engine lock is held during the scan";
    return found;
  });
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(stored(shared), found);
  // Replacing the list is no change of its own.
  EXPECT_EQ(host->count(HostOp::changed), 0u);
}

TEST_F(RunOnceTest, AgentContextOffEmptiesTheListWithoutScanning) {
  const auto shared = make(false, false);
  bool scanned = false;
  engine::run_agents_once(shared, [&] {
    scanned = true;
    return found;
  });
  EXPECT_FALSE(scanned);
  EXPECT_TRUE(stored(shared).empty());
}

TEST_F(RunOnceTest, DeliversPendingChangesWithTheLockReleased) {
  const auto shared = make(true, true);
  host->on_call = [&] { EXPECT_TRUE(shared.try_lock().has_value()) << "the host was called under the lock"; };
  engine::run_agents_once(shared, [&] {
    // The change that was pending went out before the scan started.
    EXPECT_EQ(host->count(HostOp::changed), 1u);
    // Another thread changes visible state while the scan runs.
    shared.lock()->changed = true;
    return found;
  });
  EXPECT_EQ(host->count(HostOp::changed), 2u);
  EXPECT_FALSE(shared.lock()->changed);
}

TEST_F(RunOnceTest, TheLoopEndsWhenStopped) {
  // Agent context off: the loop never reads a home folder.
  const auto shared = make(false, false);
  std::jthread scanner([shared](std::stop_token stop) { engine::run_agents(shared, stop, std::chrono::hours(1)); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!stored(shared).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(stored(shared).empty()) << "the first pass never ran";
  // The stop cuts the hour's pause short; the join below would hang otherwise.
  const auto asked = std::chrono::steady_clock::now();
  scanner.request_stop();
  scanner.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
}

}  // namespace
