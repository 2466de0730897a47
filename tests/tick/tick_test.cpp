// Sequences of samples through the tick with a controlled clock.
#include "engine/core/tick.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/snapshot.hpp"
#include "engine/core/store_days.hpp"
#include "store/days.hpp"
#include "store/files.hpp"
#include "store/limits.hpp"
#include "text/text.hpp"
#include "support/fake_host.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

constexpr std::int64_t kT0 = 1'773'000'000'000;  // 2026-03-08T19:20:00Z

observe::Observation sample(std::string exe, std::optional<std::string> title = std::nullopt, double idle = 0.0) {
  observe::Observation o;
  o.exe = exe;
  o.app = exe.ends_with(".exe") ? exe.substr(0, exe.size() - 4) : exe;
  o.title = std::move(title);
  o.can_read_titles = true;
  o.idle_seconds = idle;
  return o;
}

observe::Observation browser(std::string url, std::string page_title = "Page") {
  auto o = sample("chrome.exe", page_title + " - Google Chrome");
  o.url = std::move(url);
  o.page_title = std::move(page_title);
  o.browser = BrowserAccess::granted;
  return o;
}

class TickTest : public ::testing::Test {
 protected:
  TickTest() : tz_("UTC"), host_(std::make_shared<fake::Host>()), shared_(make_engine(), host_) {}

  engine::Engine make_engine() {
    engine::Engine e = support::engine_in(dir_.path());
    e.changed = true;  // as a new record starts
    e.own_names = {"vemlo.exe", "vemlo"};
    return e;
  }
  void tick(const observe::Observation& o, std::int64_t at) { engine::tick(shared_, o, at); }
  // The same sample once a second over [from, to].
  void hold(const observe::Observation& o, std::int64_t from, std::int64_t to) {
    for (std::int64_t t = from; t <= to; t += 1000) tick(o, t);
  }
  std::optional<Span> running() { return shared_.lock()->tracker.open; }
  std::size_t notifications() const { return host_->count(fake::HostOp::changed); }

  support::TempDir dir_;
  support::ScopedTimeZone tz_;
  std::shared_ptr<fake::Host> host_;
  engine::Shared shared_;
};

TEST_F(TickTest, ActiveBelowSixtySecondsOfIdleness) {
  struct Case {
    double idle;
    bool active;
  } cases[] = {{0.0, true}, {59.999, true}, {60.0, false}, {std::numeric_limits<double>::quiet_NaN(), false}};
  for (const auto& c : cases) {
    shared_.lock()->tracker = {};
    tick(sample("code.exe", "main.cpp", c.idle), kT0);
    EXPECT_EQ(running().has_value(), c.active) << c.idle;
    EXPECT_EQ(shared_.lock()->away, !c.active) << c.idle;
  }
}

TEST_F(TickTest, IdentifierNameAndTitle) {
  auto o = sample("  ", "  a\t\tb   c ");
  o.app = "MyTool";
  tick(o, kT0);
  ASSERT_TRUE(running());
  EXPECT_EQ(running()->bundleId, "MyTool");
  EXPECT_EQ(running()->app, "MyTool");
  EXPECT_EQ(running()->title, "a b c");
  EXPECT_EQ(running()->kind, SpanKind::app);

  shared_.lock()->tracker = {};
  tick(sample("code.exe", std::string(400, 'x')), kT0);
  EXPECT_EQ(running()->app, "VS Code");  // the catalogue's name
  EXPECT_EQ(running()->context.category, "code");
  EXPECT_EQ(text::utf16_len(*running()->title), 300u);

  shared_.lock()->tracker = {};
  observe::Observation none;
  none.app = " ";
  tick(none, kT0);
  EXPECT_FALSE(running());  // no identifier: nothing recorded
}

TEST_F(TickTest, MeetingWordsNeedTheMicrophoneAndAMeetingApp) {
  struct Case {
    const char* exe;
    const char* title;
    bool mic;
    bool meeting;
  } cases[] = {
      {"slack.exe", "Huddle with Ana", true, true}, {"slack.exe", "Weekly CALL - Slack", true, true},
      {"slack.exe", "team-call-in", true, true},    {"slack.exe", "recall the callback", true, false},
      {"slack.exe", "Weekly call", false, false},   {"slack.exe", "Besprechung: Planung", true, true},
      {"zoom.exe", "Zoom Workplace", true, true},  // a meeting app: any title
      {"code.exe", "call me", true, false},        // not meeting-capable
  };
  for (const auto& c : cases) {
    shared_.lock()->tracker = {};
    auto o = sample(c.exe, c.title);
    o.mic_in_use = c.mic;
    tick(o, kT0);
    ASSERT_TRUE(running()) << c.title;
    EXPECT_EQ(running()->kind == SpanKind::meeting, c.meeting) << c.title;
    if (c.meeting) {
      EXPECT_EQ(running()->subject, std::string(c.exe) + "|meeting") << c.title;
      EXPECT_EQ(running()->context.category, "meeting") << c.title;
    }
  }
  shared_.lock()->tracker = {};
  tick(sample("zoom.exe", "Zoom"), kT0);  // without the microphone: an app with its category
  EXPECT_EQ(running()->kind, SpanKind::app);
  EXPECT_EQ(running()->context.category, "meeting");
}

TEST_F(TickTest, BrowserAddresses) {
  struct Case {
    const char* url;
    std::optional<std::string> stored;  // none: tracked as the browser application
  } cases[] = {
      {"github.com/acme/tool/pull/12", "https://github.com/acme/tool/pull/12"},
      {"  https://user:secret@GitHub.com/acme/tool  ", "https://github.com/acme/tool"},
      {"https://example.test", "https://example.test/"},
      {"ftp://example.test/file", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://example.test/a b", std::nullopt},
      {"   ", std::nullopt},
      {"https://", std::nullopt},
  };
  for (const auto& c : cases) {
    shared_.lock()->tracker = {};
    tick(browser(c.url), kT0);
    ASSERT_TRUE(running()) << c.url;
    EXPECT_TRUE(running()->browser) << c.url;
    if (c.stored) {
      EXPECT_EQ(running()->kind, SpanKind::web) << c.url;
      ASSERT_TRUE(running()->context.web) << c.url;
      EXPECT_EQ(running()->context.web->url, *c.stored) << c.url;
      EXPECT_TRUE(running()->subject.starts_with("chrome.exe|web|")) << c.url;
      EXPECT_EQ(running()->title, "Page") << c.url;
    } else {
      EXPECT_EQ(running()->kind, SpanKind::app) << c.url;
      EXPECT_EQ(running()->subject, "chrome.exe") << c.url;
      EXPECT_EQ(running()->title, "Page - Google Chrome") << c.url;
    }
  }
  EXPECT_EQ(shared_.lock()->browser_access.at("chrome.exe"), BrowserAccess::granted);
}

TEST(PrivateDomains, EntriesMatchTheDomainAndItsSubdomains) {
  const std::vector<std::string> entries = {"  *.Bank.Example ", ".health.test", "", "*."};
  struct Case {
    const char* host;
    bool is_private;
  } cases[] = {
      {"bank.example", true},    {"www.bank.example", true}, {"online.bank.example", true},
      {"BANK.EXAMPLE", true},    {"mybank.example", false},  {"health.test", true},
      {"a.b.health.test", true}, {"unhealth.test", false},   {"example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::is_private_host(c.host, entries), c.is_private) << c.host;
}

TEST_F(TickTest, PrivatePageKeepsOnlyItsHost) {
  shared_.lock()->settings =
      TrackerSettings{.privateDomains = {"github.com"}, .flushIntervalSeconds = 60, .idleTimeoutSeconds = 300};
  tick(browser("https://www.github.com/acme/tool/pull/12", "Secret PR"), kT0);
  const Span s = *running();
  EXPECT_EQ(s.kind, SpanKind::web);
  EXPECT_FALSE(s.title);
  ASSERT_TRUE(s.context.web);
  EXPECT_EQ(s.context.web->url, "https://" + s.subject.substr(std::string("chrome.exe|web|").size()) + "/");
  EXPECT_FALSE(s.context.web->workspace);
  EXPECT_FALSE(s.context.web->item);
  EXPECT_EQ(s.context.label, s.subject.substr(std::string("chrome.exe|web|").size()));
}

TEST_F(TickTest, AgentSessionsAttributeTerminalWork) {
  auto agent = [](std::string id, std::int64_t updated, std::optional<std::string> title, std::string branch) {
    return agents::AgentSession{.id = id,
                                .cwd = "/work/" + id,
                                .title = std::move(title),
                                .repo = id,
                                .remote = "github.com/acme/" + id,
                                .root = "/work/" + id,
                                .branch = branch,
                                .updated = updated,
                                .kind = agents::AgentKind::command_line};
  };
  shared_.lock()->agent_sessions = engine::AgentSessions{
      agent("older", kT0 - 300'000, "Fix the parser", "HEAD"),
      agent("newer", kT0 - 60'000, "Write docs", "main"),
  };
  tick(sample("windowsterminal.exe", "claude: fix the parser"), kT0);
  Span s = *running();
  EXPECT_EQ(s.kind, SpanKind::code);
  EXPECT_EQ(s.subject, "windowsterminal.exe|code|github.com/acme/older");
  EXPECT_EQ(s.title, "Fix the parser");
  EXPECT_EQ(s.context.label, "older");
  ASSERT_TRUE(s.context.code);
  EXPECT_FALSE(s.context.code->branch);  // detached HEAD
  EXPECT_EQ(s.context.code->path, "/work/older");
  EXPECT_EQ(s.context.category, "code");

  shared_.lock()->tracker = {};
  tick(sample("windowsterminal.exe", "pwsh"), kT0);
  EXPECT_EQ(running()->subject, "windowsterminal.exe|code|github.com/acme/newer");  // no match: the newest

  // Candidates are at most ten minutes old; a browser never looks for one.
  shared_.lock()->tracker = {};
  tick(sample("windowsterminal.exe", "pwsh"), kT0 - 60'000 + 600'000);
  EXPECT_EQ(running()->kind, SpanKind::code);
  shared_.lock()->tracker = {};
  tick(sample("windowsterminal.exe", "pwsh"), kT0 - 60'000 + 600'001);
  EXPECT_EQ(running()->kind, SpanKind::app);
  shared_.lock()->tracker = {};
  tick(sample("slack.exe", "general"), kT0);
  EXPECT_EQ(running()->kind, SpanKind::app);
}

TEST_F(TickTest, PausedRecordsNothingButStillSaves) {
  // A change marked dirty (pausing does that) reaches the file through the periodic save.
  auto mark = [&] {
    auto g = shared_.lock();
    g->prefs.paused = true;
    g->state_dirty = true;
  };
  const auto state = dir_.path() / "data" / "state.json";
  mark();
  tick(sample("code.exe", "x"), kT0);
  EXPECT_FALSE(running());
  ASSERT_TRUE(std::filesystem::exists(state));  // the first tick saves
  std::filesystem::remove(state);
  mark();
  tick(sample("code.exe", "x"), kT0 + 14'999);
  EXPECT_FALSE(std::filesystem::exists(state));
  tick(sample("code.exe", "x"), kT0 + 15'000);
  EXPECT_TRUE(std::filesystem::exists(state));
  EXPECT_TRUE(shared_.lock()->sessions.open.empty());
}

TEST_F(TickTest, OwnWindowRecordsNothingAndCountsAsActive) {
  shared_.lock()->away = true;
  tick(sample("VEMLO.EXE", "vemlo"), kT0);
  EXPECT_FALSE(running());
  auto g = shared_.lock();
  EXPECT_FALSE(g->away);
  EXPECT_TRUE(g->own_window);
}

TEST_F(TickTest, IdleMeetingAndIdleEnd) {
  auto quiet = sample("explorer.exe", std::nullopt, 600.0);
  quiet.mic_in_use = true;
  quiet.mic_apps = {"slack.exe", "zoom.exe"};
  tick(quiet, kT0);
  ASSERT_TRUE(running());
  EXPECT_EQ(running()->subject, "zoom.exe|meeting");  // the preferred meeting app
  EXPECT_EQ(running()->app, "Zoom");
  EXPECT_EQ(running()->context.category, "meeting");

  shared_.lock()->tracker = {};
  hold(sample("code.exe", "x"), kT0, kT0 + 30'000);
  const auto last = kT0 + 30'000;
  tick(sample("code.exe", "x", 120.0), last + limits::kDefaultIdleLimitMs);
  EXPECT_TRUE(running());  // idle, but not longer than the limit
  tick(sample("code.exe", "x", 400.0), last + limits::kDefaultIdleLimitMs + 1);
  EXPECT_FALSE(running());
  auto g = shared_.lock();
  const auto& day = store::day(*g, store::day_key(kT0));
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(day[0].endedAt, last + limits::kIdleGraceMs);
}

TEST_F(TickTest, NotifiesOnlyWhenSomethingVisibleChanged) {
  tick(sample("code.exe", "x"), kT0);  // first sample: the new record's change and the new span
  const auto after_start = notifications();
  EXPECT_EQ(after_start, 1u);
  hold(sample("code.exe", "x"), kT0 + 1000, kT0 + 10'000);
  EXPECT_EQ(notifications(), after_start);  // a plain extension
  hold(sample("code.exe", "x"), kT0 + 11'000, kT0 + 25'000);
  EXPECT_EQ(notifications(), after_start + 1);  // visible at 20 s
  tick(sample("code.exe", "x", 100.0), kT0 + 26'000);
  EXPECT_EQ(notifications(), after_start + 2);  // away
}

TEST_F(TickTest, StaleSessionsCloseEveryTick) {
  hold(sample("code.exe", "x"), kT0, kT0 + 25'000);
  hold(sample("slack.exe", "general"), kT0 + 26'000, kT0 + 50'000);
  ASSERT_EQ(shared_.lock()->sessions.open.size(), 2u);
  tick(sample("slack.exe", "general"), kT0 + 26'000 + 600'000 + 1);
  auto g = shared_.lock();
  ASSERT_EQ(g->sessions.open.size(), 1u);
  EXPECT_EQ(g->sessions.open[0].key, "slack.exe");
  EXPECT_TRUE(g->sessions.carry.contains("code.exe"));
}

}  // namespace
