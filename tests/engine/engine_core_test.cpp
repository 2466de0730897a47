// The engine record, its lock and the host interface. This file includes the
// record without the observer's, agents' or account records: building and
// destroying an engine must work without them.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/core/engine.hpp"
#include "engine/core/shared.hpp"
#include "support/fake_host.hpp"

namespace {

using engine::Engine;
using engine::Shared;

// Pairs a default engine with a fake host; tests that pass their own host keep a handle to inspect
// the calls it recorded.
Shared make_shared_engine(std::shared_ptr<fake::Host> host = std::make_shared<fake::Host>()) {
  return Shared(Engine{}, std::move(host));
}

// A new engine has changed set and nothing else: no flags, no timers, no cache entries, and its
// stored part equals a default State.
TEST(EngineRecord, StartsWithAChangeDueAndEverythingElseEmpty) {
  const Engine e;
  EXPECT_TRUE(e.changed);
  EXPECT_FALSE(e.away);
  EXPECT_FALSE(e.own_window);
  EXPECT_FALSE(e.last_observation);
  EXPECT_TRUE(e.agent_sessions.empty());
  EXPECT_FALSE(e.projects);
  EXPECT_TRUE(e.browser_access.empty());
  EXPECT_EQ(e.last_save_at, 0);
  EXPECT_EQ(e.next_flush_at, 0);
  EXPECT_EQ(e.next_refresh_at, 0);
  EXPECT_EQ(e.next_poll_at, 0);
  EXPECT_FALSE(e.state_dirty);
  EXPECT_FALSE(e.outbox_dirty);
  EXPECT_FALSE(e.push_soon);
  EXPECT_TRUE(e.days.empty());
  EXPECT_TRUE(e.dirty_days.empty());
  EXPECT_EQ(e.state(), State{});
}

// Building from a State takes its stored fields, and state() gives back an equal State, so a load
// and save round trip keeps them.
TEST(EngineRecord, TakesTheLoadedStateAsItsStoredFields) {
  State s;
  s.prefs.paused = true;
  s.sync.lastError = "offline";
  const Engine e(s);
  EXPECT_TRUE(e.prefs.paused);
  EXPECT_EQ(e.sync.lastError, "offline");
  EXPECT_EQ(e.state(), s);
}

// connected() is true only when both a connection and a device token are present; the four cases
// cover every combination.
TEST(EngineRecord, ConnectedNeedsBothTheConnectionAndTheToken) {
  struct Case {
    bool connection;
    bool token;
    bool connected;
  };
  for (const Case c :
       {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
    Engine e;
    if (c.connection) e.connection = Connection{};
    if (c.token) e.device_token = "t";
    EXPECT_EQ(e.connected(), c.connected) << c.connection << c.token;
  }
}

// set_browser_access sets changed only when the entry is new or its value differs. changed is
// cleared after each step so each step's flag is checked on its own; the second browser adds an
// entry instead of replacing one.
TEST(EngineRecord, BrowserAccessFlagsAChangeOnlyWhenTheValueIsNewOrDifferent) {
  struct Step {
    BrowserAccess access;
    bool flags;
  };
  Engine e;
  e.changed = false;
  for (const Step s : {Step{BrowserAccess::granted, true}, Step{BrowserAccess::granted, false},
                       Step{BrowserAccess::unsupported, true}, Step{BrowserAccess::unsupported, false}}) {
    e.set_browser_access("chrome.exe", s.access);
    EXPECT_EQ(e.changed, s.flags) << browser_access_text(s.access);
    EXPECT_EQ(e.browser_access.at("chrome.exe"), s.access);
    e.changed = false;
  }
  e.set_browser_access("msedge.exe", BrowserAccess::granted);
  EXPECT_TRUE(e.changed);
  EXPECT_EQ(e.browser_access.size(), 2u);
}

TEST(EngineRecord, BrowserAccessTexts) {
  EXPECT_EQ(browser_access_text(BrowserAccess::granted), "granted");
  EXPECT_EQ(browser_access_text(BrowserAccess::not_asked), "not-asked");
  EXPECT_EQ(browser_access_text(BrowserAccess::denied), "denied");
  EXPECT_EQ(browser_access_text(BrowserAccess::unsupported), "unsupported");
}

// Copies of Shared refer to one engine: a write made under one copy's lock is read under the
// other's.
TEST(Shared, ClonesShareOneRecord) {
  const Shared a = make_shared_engine();
  const Shared b = a;  // NOLINT(performance-unnecessary-copy-initialization)
  a.lock()->version = "1.2.3";
  EXPECT_EQ(b.lock()->version, "1.2.3");
}

// Resetting the first copy leaves the engine alive through the second.
TEST(Shared, TheRecordLivesAsLongAsTheLastClone) {
  std::optional<Shared> first = make_shared_engine();
  first->lock()->device_name = "kept";
  const Shared second = *first;
  first.reset();
  EXPECT_EQ(second.lock()->device_name, "kept");
}

// try_lock is tried from another thread while the guard holds the lock, and fails; after
// g.unlock() the guard owns nothing and the other thread gets the lock.
TEST(Shared, OneHolderAtATime) {
  const Shared s = make_shared_engine();
  auto g = s.lock();
  std::atomic<bool> other_got_it{true};
  std::thread([&] { other_got_it = s.try_lock().has_value(); }).join();
  EXPECT_FALSE(other_got_it);
  g.unlock();
  EXPECT_FALSE(g.owns_lock());
  std::thread([&] { other_got_it = s.try_lock().has_value(); }).join();
  EXPECT_TRUE(other_got_it);
}

// Moving a guard moves the ownership: the lock stays held until the moved guard unlocks, and a
// write made through it is kept.
TEST(Shared, AGuardMovedIntoANotifyStepStillHoldsTheLock) {
  const Shared s = make_shared_engine();
  auto g = s.lock();
  auto moved = std::move(g);
  EXPECT_TRUE(moved.owns_lock());
  EXPECT_FALSE(s.try_lock().has_value());
  moved->changed = false;
  moved.unlock();
  EXPECT_FALSE(s.lock()->changed);
}

// on_call runs inside every host call and checks the engine lock is free there, so host() must not
// be reached while the lock is held. The fake records each call in order with its argument.
TEST(Shared, TheHostIsReachedThroughItsInterface) {
  auto host = std::make_shared<fake::Host>();
  const Shared s = make_shared_engine(host);
  host->on_call = [&] { EXPECT_TRUE(s.try_lock().has_value()) << "host called under the engine lock"; };
  engine::Host& h = s.host();
  h.set_launch_at_login(false);
  h.open_url("https://example.com/app/today?day=2026-03-08");
  h.beta_changed(true);
  h.check_updates();
  using fake::HostCall;
  using fake::HostOp;
  const std::vector<HostCall> want{
      {.op = HostOp::set_launch_at_login, .flag = false},
      {.op = HostOp::open_url, .url = "https://example.com/app/today?day=2026-03-08"},
      {.op = HostOp::beta_changed, .flag = true},
      {.op = HostOp::check_updates},
  };
  EXPECT_EQ(host->calls(), want);
}

// If an exception unwinds past a guard that still holds the lock, the next lock() ends the process
// with the message matched here. EXPECT_DEATH runs that in a child process.
TEST(SharedDeathTest, AHolderLeftByAnExceptionPoisonsTheEngine) {
  const Shared s = make_shared_engine();
  try {
    auto g = s.lock();
    g->changed = false;
    throw std::runtime_error("failed half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_DEATH(s.lock(), "called `Result::unwrap\\(\\)` on an `Err` value");
}

// Unlocking before the throw leaves the engine usable; changed still has its initial value.
TEST(Shared, AnExceptionAfterTheLockWasReleasedDoesNotPoison) {
  const Shared s = make_shared_engine();
  try {
    auto g = s.lock();
    g.unlock();
    throw std::runtime_error("after the change");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(s.lock()->changed);
}

}  // namespace
