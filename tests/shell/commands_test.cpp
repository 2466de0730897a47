/*
 * Tests the state answer's JSON layout and the command handler's dispatch over a fake shell that
 * records emitted events. state_answer turns an engine snapshot into JSON whose member order is
 * fixed; optional members appear only when set. invoke_handler claims only a few exact command
 * names and answers through a callback; argument errors come back as text in the answer, not as
 * exceptions. The fixture has to manage an engine before a command can give a real answer; without
 * one, the command is still claimed but refused.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "api/records.hpp"
#include "engine/core/projects_view.hpp"

#include "engine/core/snapshot.hpp"
#include "shell/commands.hpp"
#include "shell/state_answer.hpp"
#include "shell/fakes.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"

namespace {

// Returns the top-level member names in document order, keeping duplicates. Text that does not
// parse, or parses to a non-object, yields an empty list, so a comparison against a non-empty list
// fails.
std::vector<std::string> keys(const std::string& text) {
  rapidjson::Document d;
  d.Parse(text.c_str());
  std::vector<std::string> out;
  if (!d.IsObject()) return out;
  for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m) out.emplace_back(m->name.GetString());
  return out;
}

// The thirteen members every state answer carries, in the order state_answer writes them.
const std::vector<std::string> kAlwaysKeys = {"version",       "platform",   "prefs",   "open", "idle",
                                              "canReadTitles", "connection", "pairing", "sync", "outboxSize",
                                              "settings",      "knownApps",  "browsers"};

// Copies base and inserts key directly after the member named after, or appends it when after is
// empty. The member after must be present in base. Example: with(kAlwaysKeys, "canReadTitles",
// "observerError") puts observerError at index 6, ahead of connection.
std::vector<std::string> with(std::vector<std::string> base, const std::string& after, const std::string& key) {
  if (after.empty()) {
    base.push_back(key);
  } else {
    base.insert(std::find(base.begin(), base.end(), after) + 1, key);
  }
  return base;
}

// observerError sits right after canReadTitles, and projects comes last. Each appears only when
// its snapshot field is set. Applying both shows they don't disturb each other.
TEST(StateAnswer, KeysOrderAndAbsentMembers) {
  struct Case {
    const char* name;
    std::function<void(engine::Snapshot&)> set;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"plain", [](engine::Snapshot&) {}, kAlwaysKeys},
      {"observer error", [](engine::Snapshot& s) { s.observerError = "no display"; },
       with(kAlwaysKeys, "canReadTitles", "observerError")},
      {"projects view", [](engine::Snapshot& s) { s.projects.emplace(); }, with(kAlwaysKeys, "", "projects")},
      {"both",
       [](engine::Snapshot& s) {
         s.observerError = "x";
         s.projects.emplace();
       },
       with(with(kAlwaysKeys, "canReadTitles", "observerError"), "", "projects")},
  };
  for (const auto& c : cases) {
    engine::Snapshot s;
    c.set(s);
    EXPECT_EQ(keys(shell::state_answer(s)), c.keys) << c.name;
  }
}

// Unset optional fields are written as null rather than left out. The app name's inner quotes stay
// escaped, and BrowserAccess::not_asked is spelled "not-asked".
TEST(StateAnswer, NullsAndValues) {
  engine::Snapshot s;
  s.version = "2.3.0";
  s.platform = "linux";
  s.outboxSize = 3;
  s.knownApps = {{"org.a", "A \"quoted\""}};
  s.browsers = {{"firefox", "Firefox", BrowserAccess::not_asked}};
  const std::string a = shell::state_answer(s);
  EXPECT_TRUE(a.starts_with(R"({"version":"2.3.0","platform":"linux","prefs":{"paused":false,)")) << a;
  EXPECT_NE(a.find(R"("open":null,"idle":false,"canReadTitles":true,"connection":null,"pairing":null,)"),
            std::string::npos)
      << a;
  EXPECT_NE(a.find(R"("outboxSize":3,"settings":null,)"), std::string::npos) << a;
  EXPECT_TRUE(a.ends_with(R"("knownApps":[{"bundleId":"org.a","app":"A \"quoted\""}],)"
                          R"("browsers":[{"bundleId":"firefox","app":"Firefox","access":"not-asked"}]})"))
      << a;
}

// Inside the projects object, fetchedAt and error are left out while unset, and busy is always the
// last member. Inside each project, however, an unset clientName is written as null rather than
// left out.
TEST(StateAnswer, ProjectsObjectLeavesOutAbsentMembers) {
  engine::Snapshot s;
  auto& v = s.projects.emplace();
  v.busy = true;
  std::string a = shell::state_answer(s);
  EXPECT_TRUE(a.ends_with(R"("projects":{"projects":[],"rules":[],"busy":true}})")) << a;
  v.projects = {Project{"p1", "Web", "WEB", "#fff", std::nullopt}, Project{"p2", "App", "APP", "#000", "Acme"}};
  v.rules = {Rule{"r1", "web", "example.com", "p1"}};
  a = shell::state_answer(s);
  EXPECT_TRUE(
      a.ends_with(R"("projects":{"projects":[{"id":"p1","name":"Web","code":"WEB","color":"#fff","clientName":null},)"
                  R"({"id":"p2","name":"App","code":"APP","color":"#000","clientName":"Acme"}],)"
                  R"("rules":[{"id":"r1","source":"web","pattern":"example.com","projectId":"p1"}],"busy":true}})"))
      << a;
  v.projects.clear();
  v.rules.clear();
  v.fetchedAt = 1700000000000;
  v.error = "offline";
  v.busy = false;
  a = shell::state_answer(s);
  EXPECT_TRUE(
      a.ends_with(R"("projects":{"projects":[],"rules":[],"fetchedAt":1700000000000,"error":"offline","busy":false}})"))
      << a;
}

// dir is declared before shell, so the temporary folder is created first and removed only after
// the shell and its engine are gone.
class Commands : public ::testing::Test {
 protected:
  // Gives the fake app an engine stored in the temporary folder. Commands answered before this
  // would be refused, as CommandsUnmanaged shows.
  void SetUp() override { shell.app.manage(engine::Shared(support::engine_in(dir.path()), shell.app.host())); }

  // The callback writes into a local, so the answer must arrive before invoke_handler returns. An
  // unclaimed command yields "(not claimed)". A claimed one that never answers fails the test and
  // yields "(no answer)".
  shell::Answer call(const std::string& command, const std::string& args, bool* claimed = nullptr) {
    std::optional<shell::Answer> got;
    shell::Call c{command, args, [&](shell::Answer a) { got = std::move(a); }};
    const bool ok = shell::invoke_handler(shell.app, c);
    if (claimed) *claimed = ok;
    if (!ok) return std::unexpected(std::string("(not claimed)"));
    EXPECT_TRUE(got.has_value());
    return got.value_or(std::unexpected(std::string("(no answer)")));
  }

  support::TempDir dir;
  fake::Shell shell;
};

// Matching is exact and case-sensitive: "State", "states" and "act " with its trailing blank are
// all refused. A refused call emits no event.
TEST_F(Commands, OnlyTheFourNamesAreClaimed) {
  for (const char* name : {"State", "states", "", "plugin:event|listen", "act ", "open_url"}) {
    bool claimed = true;
    (void)call(name, "{}", &claimed);
    EXPECT_FALSE(claimed) << name;
  }
  EXPECT_EQ(shell::unknown_command("x"), "command x not found");
  EXPECT_TRUE(shell.platform.log().empty());
}

// A pending change is sent as one vemlo:changed event on the next state call and then cleared.
// Later calls, with empty, "{}" or "null" arguments, add nothing to the log. An array is rejected.
TEST_F(Commands, StateAnswersAndFlushesAPendingChangeOnce) {
  shell.app.shared()->lock()->changed = true;
  const auto a = call("state", "");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(keys(*a), kAlwaysKeys);
  EXPECT_EQ(shell.platform.log(), std::vector<std::string>{"emit vemlo:changed null"});
  ASSERT_TRUE(call("state", "{}"));
  ASSERT_TRUE(call("state", "null"));
  EXPECT_EQ(shell.platform.log().size(), 1u);
  EXPECT_EQ(call("state", "[1]"),
            shell::Answer(std::unexpected(std::string("invalid args `args` for command `state`: expected an object"))));
}

// A malformed or unknown date still answers an empty list. Only a missing key or a non-string date
// is an error.
TEST_F(Commands, DayAnswersSpansAndNeverFails) {
  struct Case {
    const char* args;
    shell::Answer want;
  };
  const std::vector<Case> cases = {
      {R"({"date":"2026-12-17"})", std::string("[]")},
      {R"({"date":"2026-13-01"})", std::string("[]")},
      {R"({"date":"today"})", std::string("[]")},
      {R"({})", std::unexpected(std::string("command day missing required key date"))},
      {R"({"date":5})",
       std::unexpected(std::string("invalid args `date` for command `day`: invalid type: expected a string"))},
  };
  for (const auto& c : cases) EXPECT_EQ(call("day", c.args), c.want) << c.args;
}

// The malformed date is reported even though no connection exists, so the date is checked before
// the connection.
TEST_F(Commands, BlocksNeedsADate) {
  EXPECT_EQ(call("blocks", "{}"),
            shell::Answer(std::unexpected(std::string("command blocks missing required key date"))));
  EXPECT_EQ(call("blocks", R"({"date":"2026-12-17"})"), shell::Answer(std::unexpected(std::string("not-connected"))));
  EXPECT_EQ(call("blocks", R"({"date":"17.12.2026"})"), shell::Answer(std::unexpected(std::string("Invalid day"))));
}

TEST_F(Commands, ActNeedsAnAction) {
  EXPECT_EQ(call("act", "{}"), shell::Answer(std::unexpected(std::string("command act missing required key action"))));
}

// Errors all start with the same prefix and name the offending member. The type tag is
// case-sensitive, a repeated member is refused, and a nested target lacking pattern fails the
// whole action.
TEST_F(Commands, ActReadsTheActionAndRunsTheDispatcher) {
  // Unreadable actions: the error names what is wrong, and nothing happens.
  struct Bad {
    const char* action;
    std::vector<const char*> mentions;
  };
  const std::vector<Bad> bad = {
      {R"({})", {"internally tagged enum Action", "type"}},
      {R"({"type":"Set-Paused","paused":true})", {"Set-Paused", "connect", "assign-project"}},
      {R"({"type":"set-paused"})", {"paused"}},
      {R"({"type":"set-paused","paused":"yes"})", {"invalid type", "paused"}},
      {R"({"type":"set-paused","paused":true,"paused":false})", {"paused"}},
      {R"({"type":"assign-project","projectId":"p","targets":[{"source":"web"}]})", {"pattern"}},
      {R"("set-paused")", {"invalid type"}},
  };
  for (const auto& b : bad) {
    const auto a = call("act", std::string(R"({"action":)") + b.action + "}");
    ASSERT_FALSE(a) << b.action;
    EXPECT_TRUE(a.error().starts_with("invalid args `action` for command `act`: ")) << a.error();
    for (const char* m : b.mentions) EXPECT_NE(a.error().find(m), std::string::npos) << a.error() << " / " << m;
  }
  // After all the bad calls, neither prefs nor the event log has changed.
  EXPECT_FALSE(shell.app.shared()->lock()->prefs.paused);
  EXPECT_TRUE(shell.platform.log().empty());

  // A readable one answers null and takes effect, other members ignored.
  EXPECT_EQ(call("act", R"({"action":{"type":"set-paused","paused":true,"extra":1}})"),
            shell::Answer(std::string("null")));
  // The accepted action took effect and reported its change exactly once.
  EXPECT_TRUE(shell.app.shared()->lock()->prefs.paused);
  EXPECT_EQ(shell.platform.log(), std::vector<std::string>{"emit vemlo:changed null"});
}

// No manage() call here, yet the call is claimed and answers with an error.
TEST(CommandsUnmanaged, RefusedBeforeTheEngineExists) {
  fake::Shell s;
  std::optional<shell::Answer> got;
  shell::Call c{"state", "{}", [&](shell::Answer a) { got = std::move(a); }};
  ASSERT_TRUE(shell::invoke_handler(s.app, c));
  ASSERT_TRUE(got && !*got);
}

}  // namespace
