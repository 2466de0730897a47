// The arms of the dispatcher that stay on this machine: preferences, the
// shell's operations, pairing and history housekeeping, opening pages and the
// browser-access worker.
#include "engine/actions/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "agents/session.hpp"
#include "common/clock.hpp"
#include "engine/core/store_files.hpp"
#include "store/files.hpp"
#include "support/engine.hpp"
#include "support/eventually.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"
#include "test_clock.hpp"

namespace {

using A = Action;
using fake::HostCall;
using fake::HostOp;

// The bare change notification, every other field left at its default; most arms are expected to
// send exactly this.
const HostCall kChanged{.op = HostOp::changed};

// The expected shell call for opening the given address.
HostCall opened(std::string url) { return {.op = HostOp::open_url, .url = std::move(url)}; }

// Every span filed in the day cache (the snapshot caches the recent days, most of them empty).
std::vector<Span> filed(const engine::Engine& e) {
  std::vector<Span> out;
  // Concatenates the spans of every day key in the map's iteration order.
  for (const auto& [key, list] : e.days) out.insert(out.end(), list.begin(), list.end());
  return out;
}

// A span of the given app that began at started; its end is preset to started + 1000, so a check
// that endedAt equals the action's time proves the arm rewrote it.
Span running_span(std::string bundle_id, std::int64_t started) {
  Span s;
  // Fixed id; the history test changes the id of its second span so the two stay distinct.
  s.id = "00000000-0000-4000-8000-000000000001";
  s.subject = bundle_id;
  s.app = bundle_id;
  s.bundleId = std::move(bundle_id);
  s.startedAt = started;
  s.endedAt = started + 1000;
  return s;
}

// Each test gets its own temporary directory, test clock and fake shell; shared_ is declared last
// because its initialiser reads dir_, clock_ and host_, which must already be built.
class LocalActions : public ::testing::Test {
 protected:
  LocalActions() {
    // No arm may call the shell while it holds the engine lock.
    host_->on_call = [this] { EXPECT_TRUE(shared_.try_lock().has_value()) << "host called under the engine lock"; };
  }

  // Host calls without the snapshot totals, which depend on the wall clock.
  std::vector<HostCall> calls() const {
    auto list = host_->calls();
    for (auto& c : list) c.today_total_ms = 0;
    return list;
  }
  // state_file() and saved() take the engine lock themselves, so callers must not hold a guard
  // when they call them.
  std::filesystem::path state_file() const { return shared_.lock()->data_dir / "state.json"; }
  bool saved() const { return std::filesystem::exists(state_file()); }
  // Reads the state back through the store's own loader, as a fresh start would.
  State stored() const { return store::load_state(shared_.lock()->data_dir, now_ms()); }

  support::TempDir dir_;
  actions_test::TestClock clock_;
  std::shared_ptr<fake::Host> host_ = std::make_shared<fake::Host>();
  engine::Shared shared_{actions_test::clocked_engine(dir_.path(), clock_), host_};
};

// ---- preferences and the shell's own operations ---------------------------

TEST_F(LocalActions, PreferenceArmsChangeSaveAndNotifyInOrder) {
  // setup may be null; host is the exact, ordered list of shell calls expected; saved says whether
  // state.json must exist afterwards.
  struct Case {
    const char* name;
    std::function<void(engine::Engine&, std::int64_t now)> setup;
    Action action;
    std::function<void(const engine::Engine&, std::int64_t now)> check;
    std::vector<HostCall> host;
    bool saved;
  };
  // The running span was closed and filed exactly once, and its end is the action's time rather
  // than the preset started + 1000.
  const auto ended = [](const engine::Engine& e, std::int64_t now) {
    EXPECT_FALSE(e.tracker.open);
    const auto list = filed(e);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].endedAt, now);  // ended at the action's own time
  };
  // The span is still open and nothing was filed.
  const auto runs = [](const engine::Engine& e) {
    EXPECT_TRUE(e.tracker.open);
    EXPECT_TRUE(filed(e).empty());
  };
  const auto run_code = [](engine::Engine& e, std::int64_t now) {
    // code.exe has been running for a minute when the action comes.
    e.tracker.open = running_span("code.exe", now - 60'000);
  };
  const Case cases[] = {
      {"pause while a span runs",
       run_code,
       A::SetPaused{true},
       [&](const engine::Engine& e, std::int64_t now) {
         ended(e, now);
         EXPECT_TRUE(e.prefs.paused);
       },
       {kChanged},
       true},
      {"resume ends nothing",
       [&](engine::Engine& e, std::int64_t now) {
         run_code(e, now);
         e.prefs.paused = true;
       },
       A::SetPaused{false},
       [&](const engine::Engine& e, std::int64_t) {
         runs(e);
         EXPECT_FALSE(e.prefs.paused);
       },
       {kChanged},
       true},
      {"mark the running app private",
       [&](engine::Engine& e, std::int64_t now) {
         run_code(e, now);
         e.prefs.privateApps = {"code.exe", "a.exe"};
       },
       A::SetPrivateApp{"code.exe", true},
       [&](const engine::Engine& e, std::int64_t now) {
         ended(e, now);
         // Starting from {"code.exe", "a.exe"}, marking code.exe again yields {"a.exe",
         // "code.exe"}: one copy, in sorted order.
         EXPECT_EQ(e.prefs.privateApps, (std::vector<std::string>{"a.exe", "code.exe"}));
       },
       {kChanged},
       true},
      {"unmark the running app: its span ends too, every copy goes",
       [&](engine::Engine& e, std::int64_t now) {
         run_code(e, now);
         // Three entries with code.exe twice; unmarking removes both copies.
         e.prefs.privateApps = {"code.exe", "a.exe", "code.exe"};
       },
       A::SetPrivateApp{"code.exe", false},
       [&](const engine::Engine& e, std::int64_t now) {
         ended(e, now);
         EXPECT_EQ(e.prefs.privateApps, (std::vector<std::string>{"a.exe"}));
       },
       {kChanged},
       true},
      {"another app, or the same name in other case, leaves the span",
       run_code,
       A::SetPrivateApp{"Code.exe", true},
       [&](const engine::Engine& e, std::int64_t) {
         runs(e);
         EXPECT_EQ(e.prefs.privateApps, (std::vector<std::string>{"Code.exe"}));
       },
       {kChanged},
       true},
      {"launch at login: the shell first, even when unchanged",
       [](engine::Engine& e, std::int64_t) { e.prefs.launchAtLogin = false; },
       A::SetLaunchAtLogin{false},
       [](const engine::Engine& e, std::int64_t) { EXPECT_FALSE(e.prefs.launchAtLogin); },
       {{.op = HostOp::set_launch_at_login, .flag = false}, kChanged},
       true},
      {"beta: the update flow hears after the page",
       nullptr,
       A::SetBeta{true},
       [](const engine::Engine& e, std::int64_t) { EXPECT_TRUE(e.prefs.beta); },
       {kChanged, {.op = HostOp::beta_changed, .flag = true}},
       true},
      {"agent context off forgets the agents' sessions",
       [](engine::Engine& e, std::int64_t) { e.agent_sessions = engine::AgentSessions{{.id = "s1"}}; },
       A::SetAgentContext{false},
       [](const engine::Engine& e, std::int64_t) {
         EXPECT_FALSE(e.prefs.agentContext);
         EXPECT_TRUE(e.agent_sessions.empty());
       },
       {kChanged},
       true},
      {"agent context on keeps them",
       [](engine::Engine& e, std::int64_t) {
         e.prefs.agentContext = false;
         e.agent_sessions = engine::AgentSessions{{.id = "s1"}};
       },
       A::SetAgentContext{true},
       [](const engine::Engine& e, std::int64_t) {
         EXPECT_TRUE(e.prefs.agentContext);
         EXPECT_EQ(e.agent_sessions.size(), 1u);
       },
       {kChanged},
       true},
      {"check for updates only asks the shell",
       nullptr,
       A::CheckUpdates{},
       [](const engine::Engine& e, std::int64_t) { EXPECT_EQ(e.state(), State{}); },
       {{.op = HostOp::check_updates}},
       false},
      {"accessibility does nothing",
       nullptr,
       A::RequestAccessibility{},
       [](const engine::Engine& e, std::int64_t) { EXPECT_EQ(e.state(), State{}); },
       {},
       false},
  };
  // Every case builds a fresh directory, clock, shell and engine instead of reusing the fixture,
  // so one case's saved file or preferences cannot leak into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDir dir;
    actions_test::TestClock clock;
    auto host = std::make_shared<fake::Host>();
    engine::Shared shared(actions_test::clocked_engine(dir.path(), clock), host);
    // The same check as in the fixture: the shell must never be reached while the engine lock is
    // held.
    host->on_call = [&] { EXPECT_TRUE(shared.try_lock().has_value()); };
    // setup runs under the lock with the clock's current time; the check later reads clock.now()
    // again and expects it to equal the time the action used.
    if (c.setup) c.setup(*shared.lock(), clock.now());
    engine::act(shared, c.action);
    {
      auto g = shared.lock();
      c.check(*g, clock.now());
      // Every arm in this table leaves state_dirty clear, whether or not it saved.
      EXPECT_FALSE(g->state_dirty);
      if (c.saved) {
        // A saved file must round-trip to exactly the state held in memory.
        EXPECT_EQ(store::load_state(g->data_dir, now_ms()), g->state());
      }
    }
    // The expected file sits in the temporary directory's data subfolder, where clocked_engine
    // places data_dir.
    EXPECT_EQ(std::filesystem::exists(dir / "data" / "state.json"), c.saved);
    auto list = host->calls();
    // Same zeroing of the wall-clock totals as calls() does.
    for (auto& x : list) x.today_total_ms = 0;
    EXPECT_EQ(list, c.host);
  }
}

// The hook checks the very first shell call: at that point nothing has been saved and the engine
// still holds the previous value, true, so the shell hears before the preference changes or is
// written.
TEST_F(LocalActions, LaunchAtLoginReachesTheShellBeforeThePreferenceIsSaved) {
  bool seen = false;
  host_->on_call = [&] {
    // Only the first call is checked; the later change notification comes after the save.
    if (seen) return;
    seen = true;
    EXPECT_FALSE(saved());
    EXPECT_TRUE(shared_.lock()->prefs.launchAtLogin);
  };
  engine::act(shared_, Action{A::SetLaunchAtLogin{false}});
  EXPECT_TRUE(seen);
  EXPECT_FALSE(stored().prefs.launchAtLogin);
}

// ---- pairing and history --------------------------------------------------

TEST_F(LocalActions, CancelPairingDropsItMarksTheStateAndNotifiesWithoutSaving) {
  shared_.lock()->pairing = Pairing{.pairingId = "p1", .verificationUrl = "https://v.example/x"};
  engine::act(shared_, Action{A::CancelPairing{}});
  auto g = shared_.lock();
  EXPECT_FALSE(g->pairing);
  // Unlike the preference arms, cancelling marks the state dirty and leaves the write to someone
  // else.
  EXPECT_TRUE(g->state_dirty);
  // Released before saved() and calls(), which lock the engine themselves.
  g.unlock();
  EXPECT_FALSE(saved());
  EXPECT_EQ(calls(), std::vector<HostCall>{kChanged});
}

TEST_F(LocalActions, ClearHistoryEmptiesTheDaysButKeepsTheRunningSpan) {
  const std::int64_t now = clock_.now();
  {
    auto g = shared_.lock();
    g->tracker.open = running_span("code.exe", now - 60'000);
    // A 30-second span three days back, filed under a fixed day key and marked dirty, so that
    // store::save writes a day file for it.
    Span old = running_span("old.exe", now - 3 * 86'400'000);
    old.id = "00000000-0000-4000-8000-000000000002";
    old.endedAt = old.startedAt + 30'000;
    g->days["2000-01-01"] = {old};
    g->dirty_days.insert("2000-01-01");
    store::save(*g);
    EXPECT_FALSE(std::filesystem::is_empty(g->history_dir));
    // The state file from that save is removed, so the later saved() check shows ClearHistory
    // itself writes no state.
    std::filesystem::remove(g->data_dir / "state.json");
  }
  engine::act(shared_, Action{A::ClearHistory{}});
  {
    auto g = shared_.lock();
    // The history folder is emptied but kept, so later spans have somewhere to be filed.
    EXPECT_TRUE(std::filesystem::is_directory(g->history_dir));
    EXPECT_TRUE(std::filesystem::is_empty(g->history_dir));
    EXPECT_TRUE(filed(*g).empty());
    EXPECT_TRUE(g->tracker.open);
    EXPECT_FALSE(g->state_dirty);
  }
  EXPECT_FALSE(saved());
  EXPECT_EQ(calls(), std::vector<HostCall>{kChanged});

  // The span goes on and is filed into a fresh day file when it ends.
  engine::act(shared_, Action{A::SetPaused{true}});
  auto g = shared_.lock();
  EXPECT_FALSE(g->tracker.open);
  // Exactly one day file now exists: the one holding the span that ended.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(g->history_dir), {}), 1);
}

// ---- opening pages --------------------------------------------------------

TEST_F(LocalActions, OpeningArmsOpenOnlyWebAddresses) {
  struct Case {
    const char* name;
    std::function<void(engine::Engine&)> setup;
    Action action;
    std::vector<HostCall> host;
  };
  // base, linked and pairing build setup callbacks; linked sets both the configured base and a
  // stored connection with a different address.
  const auto base = [](std::string url) { return [url](engine::Engine& e) { e.base_url = url; }; };
  const auto linked = [](std::string stored, std::string configured) {
    return [=](engine::Engine& e) {
      e.base_url = configured;
      e.connection = Connection{.baseUrl = stored};
    };
  };
  const auto pairing = [](std::string url) {
    return [url](engine::Engine& e) { e.pairing = Pairing{.pairingId = "p", .verificationUrl = url}; };
  };
  // Only http and https are opened. The pairing page's scheme must be lowercase, while a base
  // address matches in any case. A linked connection's base wins over the configured one.
  // OpenVemlo opens the base unchanged, slash and all.
  const Case cases[] = {
      {"pairing page",
       pairing("https://v.example/device?code=AB-CD"),
       A::OpenPairing{},
       {opened("https://v.example/device?code=AB-CD")}},
      {"pairing page over http",
       pairing("http://127.0.0.1:8080/v"),
       A::OpenPairing{},
       {opened("http://127.0.0.1:8080/v")}},
      {"pairing page with a scheme in capitals", pairing("HTTPS://v.example/d"), A::OpenPairing{}, {}},
      {"pairing page with another scheme", pairing("file:///etc/passwd"), A::OpenPairing{}, {}},
      {"no pairing", nullptr, A::OpenPairing{}, {}},
      {"a pending change is delivered before the page opens",
       [](engine::Engine& e) {
         // With changed already set, the pending notification is delivered as kChanged before the
         // page opens.
         e.pairing = Pairing{.pairingId = "p", .verificationUrl = "https://v.example/"};
         e.changed = true;
       },
       A::OpenPairing{},
       {kChanged, opened("https://v.example/")}},
      {"web app: configured base", base("https://app.example"), A::OpenVemlo{}, {opened("https://app.example")}},
      {"web app: the linked account's base wins",
       linked("https://old.example/", "https://app.example"),
       A::OpenVemlo{},
       {opened("https://old.example/")}},
      {"web app: a stored file address is refused",
       linked("file:///bin/sh", "https://app.example"),
       A::OpenVemlo{},
       {}},
      {"web app: a bare path is refused", base("/usr/bin/xterm"), A::OpenVemlo{}, {}},
      {"today: trailing slashes go",
       base("https://app.example//"),
       A::OpenToday{"2026-05-01"},
       {opened("https://app.example/app/today?day=2026-05-01")}},
      {"today: the linked base",
       linked("http://127.0.0.1:9/x/", "https://app.example"),
       A::OpenToday{"2026-05-01"},
       {opened("http://127.0.0.1:9/x/app/today?day=2026-05-01")}},
      {"today: no calendar check",
       base("https://app.example"),
       A::OpenToday{"2026-13-45"},
       {opened("https://app.example/app/today?day=2026-13-45")}},
      {"today: one-digit month", base("https://app.example"), A::OpenToday{"2026-5-01"}, {}},
      {"today: slashes", base("https://app.example"), A::OpenToday{"2026/05/01"}, {}},
      {"today: trailing blank", base("https://app.example"), A::OpenToday{"2026-05-01 "}, {}},
      {"today: letter", base("https://app.example"), A::OpenToday{"2026-05-0a"}, {}},
      {"today: empty", base("https://app.example"), A::OpenToday{""}, {}},
      {"today: a non-web base is refused", base("ftp://app.example"), A::OpenToday{"2026-05-01"}, {}},
      // The user's own base address is read as the URL standard reads a scheme.
      {"web app: a configured base in capitals",
       base("HTTP://127.0.0.1:8080"),
       A::OpenVemlo{},
       {opened("HTTP://127.0.0.1:8080")}},
      {"web app: a linked base in mixed case",
       linked("Https://old.example/", "https://app.example"),
       A::OpenVemlo{},
       {opened("Https://old.example/")}},
      {"web app: a file address in capitals is refused", base("FILE:///bin/sh"), A::OpenVemlo{}, {}},
      {"today: a base in capitals",
       base("HTTPS://app.example/"),
       A::OpenToday{"2026-05-01"},
       {opened("HTTPS://app.example/app/today?day=2026-05-01")}},
      {"today: a non-web base in capitals is refused", base("FTP://app.example"), A::OpenToday{"2026-05-01"}, {}},
  };
  // The fixture is shared by all cases, so the shell's record, both bases, the pairing and the
  // pending-change flag are reset under the lock before each setup runs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_->clear();
    {
      auto g = shared_.lock();
      g->base_url.clear();
      g->connection.reset();
      g->pairing.reset();
      g->changed = false;
      if (c.setup) c.setup(*g);
    }
    engine::act(shared_, c.action);
    EXPECT_EQ(calls(), c.host);
    // No opening arm writes the state file.
    EXPECT_FALSE(saved());
  }
}

// The check is about shape only: ten bytes, ASCII digits with hyphens at offsets 4 and 7.
// "2024-13-45" passes, while full-width digits, padding, newlines and short fields fail.
TEST(DayKeyForm, TenBytesOfDigitsWithTwoHyphens) {
  for (const char* ok : {"2024-05-01", "0000-00-00", "2024-13-45", "9999-99-99"})
    EXPECT_TRUE(engine::has_day_key_form(ok)) << ok;
  for (const char* bad : {"2024-1-05", "2024-01-5", "2024/01/05", "2024-01-05 ", " 2024-01-05", "2024-01-0x",
                          "20240-1-05", "2024-01-05\n", "２０２４-01-05", ""})
    EXPECT_FALSE(engine::has_day_key_form(bad)) << bad;
  // The length is right at ten bytes, but one of them is a NUL, so the check must go byte by byte
  // over the view rather than stop at a terminator.
  EXPECT_FALSE(engine::has_day_key_form(std::string_view("2024-01\0-5", 10)));
}

// ---- browser access -------------------------------------------------------

TEST_F(LocalActions, BrowserAccessIsDecidedOnAThreadOfItsOwn) {
  // The mutex guards threads, because the shell is called from worker threads while the test
  // thread reads the list.
  std::mutex m;
  std::vector<std::thread::id> threads;
  host_->on_call = [&] {
    // The host is called without the engine's lock: it can be taken here,
    // once the test's own polling below lets go of it.
    bool free = false;
    // Polls up to 200 times a millisecond apart, since the test thread may briefly hold the lock
    // while its own eventually() reads browser_access.
    for (int i = 0; i < 200 && !free; ++i) {
      free = shared_.try_lock().has_value();
      if (!free) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(free);
    std::lock_guard l(m);
    threads.push_back(std::this_thread::get_id());
  };
  const auto wait_for = [&](std::string id) {
    // eventually() polls until the worker has recorded an entry for id.
    EXPECT_TRUE(support::eventually([&] { return shared_.lock()->browser_access.contains(id); }))
        << "no access recorded for " << id;
  };
  engine::act(shared_, Action{A::RequestBrowserAccess{"chrome.exe"}});
  wait_for("chrome.exe");
  engine::act(shared_, Action{A::RequestBrowserAccess{"notepad.exe"}});
  wait_for("notepad.exe");
  // The worker notifies after it unlocks; give it the moment to do so.
  EXPECT_TRUE(support::eventually([&] { return host_->count(HostOp::changed) >= 2; }));

  auto g = shared_.lock();
  EXPECT_EQ(g->browser_access.at("chrome.exe"), BrowserAccess::granted);
  EXPECT_EQ(g->browser_access.at("notepad.exe"), BrowserAccess::unsupported);
  g.unlock();
  // One change notification per request and no other shell call.
  EXPECT_EQ(calls(), (std::vector<HostCall>{kChanged, kChanged}));
  std::lock_guard l(m);
  // Every shell call came from a thread other than the test's, so the decision never runs on the
  // thread that dispatched the action.
  for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(LocalActions, BrowserAccessTable) {
  struct Case {
    const char* id;
    BrowserAccess access;
  };
  // Only the exact lowercase names chrome.exe, msedge.exe and firefox.exe are granted; a different
  // case, a missing extension, another browser or an empty id are all unsupported.
  for (const Case c : {Case{"chrome.exe", BrowserAccess::granted}, Case{"msedge.exe", BrowserAccess::granted},
                       Case{"firefox.exe", BrowserAccess::granted}, Case{"Chrome.exe", BrowserAccess::unsupported},
                       Case{"chrome", BrowserAccess::unsupported}, Case{"safari.exe", BrowserAccess::unsupported},
                       Case{"", BrowserAccess::unsupported}}) {
    host_->clear();
    // Called directly here, so the entry and its notification are in place as soon as it returns.
    engine::record_browser_access(shared_, c.id);
    EXPECT_EQ(shared_.lock()->browser_access.at(c.id), c.access) << c.id;
    EXPECT_EQ(host_->count(HostOp::changed), 1u) << c.id;
    // Asking again changes nothing and tells nobody.
    engine::record_browser_access(shared_, c.id);
    EXPECT_EQ(host_->count(HostOp::changed), 1u) << c.id;
  }
  // Browser access results are not written to the state file.
  EXPECT_FALSE(saved());
}

}  // namespace
