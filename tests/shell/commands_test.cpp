#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "engine/snapshot.hpp"
#include "shell/commands.hpp"
#include "shell/state_answer.hpp"
#include "shell/fakes.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"

namespace {

std::vector<std::string> keys(const std::string& text) {
  rapidjson::Document d;
  d.Parse(text.c_str());
  std::vector<std::string> out;
  if (!d.IsObject()) return out;
  for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m) out.emplace_back(m->name.GetString());
  return out;
}

const std::vector<std::string> kAlwaysKeys = {"version",    "platform", "prefs", "open",     "idle",
                                              "canReadTitles", "connection", "pairing", "sync", "outboxSize",
                                              "settings", "knownApps", "browsers"};

std::vector<std::string> with(std::vector<std::string> base, const std::string& after, const std::string& key) {
  if (after.empty()) {
    base.push_back(key);
  } else {
    base.insert(std::find(base.begin(), base.end(), after) + 1, key);
  }
  return base;
}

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
  };
  for (const auto& c : cases) {
    engine::Snapshot s;
    c.set(s);
    EXPECT_EQ(keys(shell::state_answer(s)), c.keys) << c.name;
  }
}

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

class Commands : public ::testing::Test {
 protected:
  void SetUp() override { shell.app.manage(engine::Shared(support::engine_in(dir.path()), shell.app.host())); }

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

TEST_F(Commands, OnlyTheFourNamesAreClaimed) {
  for (const char* name : {"State", "states", "", "plugin:event|listen", "act ", "open_url"}) {
    bool claimed = true;
    (void)call(name, "{}", &claimed);
    EXPECT_FALSE(claimed) << name;
  }
  EXPECT_EQ(shell::unknown_command("x"), "command x not found");
  EXPECT_TRUE(shell.platform.log().empty());
}

TEST_F(Commands, StateAnswersAndFlushesAPendingChangeOnce) {
  shell.app.shared()->lock()->changed = true;
  const auto a = call("state", "");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(keys(*a), kAlwaysKeys);
  EXPECT_EQ(shell.platform.log(), std::vector<std::string>{"emit vemlo:changed null"});
  ASSERT_TRUE(call("state", "{}"));
  EXPECT_EQ(shell.platform.log().size(), 1u);
}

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
      {R"({"date":5})", std::unexpected(std::string("invalid args `date` for command `day`: invalid type: expected a string"))},
  };
  for (const auto& c : cases) EXPECT_EQ(call("day", c.args), c.want) << c.args;
}

TEST_F(Commands, BlocksNeedsADate) {
  EXPECT_EQ(call("blocks", "{}"), shell::Answer(std::unexpected(std::string("command blocks missing required key date"))));
  EXPECT_EQ(call("blocks", R"({"date":"2026-12-17"})"), shell::Answer(std::unexpected(std::string("not-connected"))));
}

TEST_F(Commands, ActNeedsAnAction) {
  EXPECT_EQ(call("act", "{}"), shell::Answer(std::unexpected(std::string("command act missing required key action"))));
}

TEST(CommandsUnmanaged, RefusedBeforeTheEngineExists) {
  fake::Shell s;
  std::optional<shell::Answer> got;
  shell::Call c{"state", "{}", [&](shell::Answer a) { got = std::move(a); }};
  ASSERT_TRUE(shell::invoke_handler(s.app, c));
  ASSERT_TRUE(got && !*got);
}

}  // namespace
