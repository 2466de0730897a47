// The action records as the page sends them.
#include "engine/actions/action_reader.hpp"

#include <gtest/gtest.h>

namespace {

using A = Action;

// Each case parses one JSON text and must yield exactly the expected Action; member order does not
// matter, as the set-private-app case puts type last.
TEST(ActionReader, ReadsEveryTagWithItsFields) {
  struct Case {
    const char* json;
    // Compared with ==, so Action and each of its alternatives must be equality-comparable.
    Action expected;
  };
  // Besides the plain tags, these cases pin down several behaviours: extra members inside a target
  // are skipped, an empty targets list is kept, a day is taken as text without any check that it
  // is a date, and non-ASCII text survives unchanged.
  const Case cases[] = {
      {R"({"type":"connect"})", {A::Connect{}}},
      {R"({"type":"cancel-pairing"})", {A::CancelPairing{}}},
      {R"({"type":"open-pairing"})", {A::OpenPairing{}}},
      {R"({"type":"disconnect"})", {A::Disconnect{}}},
      {R"({"type":"sync-now"})", {A::SyncNow{}}},
      {R"({"type":"set-paused","paused":true})", {A::SetPaused{true}}},
      {R"({"private":false,"bundleId":"code.exe","type":"set-private-app"})", {A::SetPrivateApp{"code.exe", false}}},
      {R"({"type":"set-launch-at-login","enabled":false})", {A::SetLaunchAtLogin{false}}},
      {R"({"type":"set-beta","enabled":true})", {A::SetBeta{true}}},
      {R"({"type":"check-updates"})", {A::CheckUpdates{}}},
      {R"({"type":"set-agent-context","enabled":false})", {A::SetAgentContext{false}}},
      {R"({"type":"request-accessibility"})", {A::RequestAccessibility{}}},
      {R"({"type":"request-browser-access","bundleId":"chrome.exe"})", {A::RequestBrowserAccess{"chrome.exe"}}},
      {R"({"type":"open-vemlo"})", {A::OpenVemlo{}}},
      {R"({"type":"open-today","day":"2026-13-45"})", {A::OpenToday{"2026-13-45"}}},
      {R"({"type":"clear-history"})", {A::ClearHistory{}}},
      {R"({"type":"load-projects"})", {A::LoadProjects{}}},
      {R"({"type":"assign-project","projectId":"p1","targets":[{"source":"web","pattern":"a.com"},{"pattern":"x","source":"repo","extra":1}]})",
       {A::AssignProject{"p1", {{"web", "a.com"}, {"repo", "x"}}}}},
      {R"({"type":"assign-project","projectId":"p1","targets":[]})", {A::AssignProject{"p1", {}}}},
      // Tags without fields ignore every other member, even a would-be field twice.
      {R"({"type":"connect","paused":"x","paused":1})", {A::Connect{}}},
      // Members that are no field of the tag are skipped.
      {R"({"type":"set-paused","paused":false,"enabled":"no","extra":[1,2]})", {A::SetPaused{false}}},
      {R"({"type":"open-today","day":"😀 é"})", {A::OpenToday{"😀 é"}}},
  };
  // A failed EXPECT lets the remaining cases run; only a failed parse ends the test.
  for (const auto& c : cases) {
    // read_action takes the raw text and returns the Action or an error message, which is printed
    // when a case fails.
    auto r = read_action(std::string_view(c.json));
    ASSERT_TRUE(r) << c.json << " -> " << r.error();
    EXPECT_EQ(*r, c.expected) << c.json;
    // The tag of the parsed value must match the tag of the expected alternative, so each tag maps
    // to its own variant alternative.
    EXPECT_EQ(action_tag(*r), action_tag(c.expected));
  }
}

// action_tag gives the wire name of the held alternative; the first, a middle and the last
// alternative are checked.
TEST(ActionReader, TagsFollowTheVariantOrder) {
  EXPECT_EQ(action_tag(Action{A::Connect{}}), "connect");
  EXPECT_EQ(action_tag(Action{A::SetPaused{}}), "set-paused");
  EXPECT_EQ(action_tag(Action{A::AssignProject{}}), "assign-project");
}

// Each text must be refused with a message that names what went wrong: the missing or doubled
// member, the wrong JSON kind with its value, the expected kind, or the unknown tag with the full
// list of tags in order.
TEST(ActionReader, FailuresNameTheFieldOrTag) {
  struct Case {
    const char* json;
    std::vector<std::string> parts;  // each must appear in the message
  };
  // Tags compare exactly, so Set-Paused and set_paused are unknown. A repeated type is refused,
  // although a tag without fields ignores repeats of other members. Text after the closing brace
  // must fail, with no wording required.
  const Case cases[] = {
      {R"({"paused":true})", {"internally tagged enum Action", "missing", "\"type\""}},
      {R"({"type":"set-paused"})", {"struct variant Action::SetPaused", "missing", "\"paused\""}},
      {R"({"type":"set-paused","paused":"true"})",
       {"Action::SetPaused", "paused", "invalid type", "string \"true\"", "a boolean"}},
      {R"({"type":"set-paused","paused":1})", {"paused", "invalid type: integer `1`", "a boolean"}},
      {R"({"type":"set-paused","paused":null})", {"paused", "invalid type: null"}},
      {R"({"type":"set-paused","paused":true,"paused":false})", {"Action::SetPaused", "\"paused\"", "twice"}},
      {R"({"type":"set-private-app","bundleId":"a.exe"})",
       {"struct variant Action::SetPrivateApp", "missing", "\"private\""}},
      {R"({"type":"set-private-app","private":true,"bundleId":5})", {"bundleId", "invalid type", "a string"}},
      {R"({"type":"set-launch-at-login"})", {"Action::SetLaunchAtLogin", "\"enabled\""}},
      {R"({"type":"set-beta","enabled":"yes"})", {"Action::SetBeta", "enabled", "invalid type"}},
      {R"({"type":"set-agent-context","enabled":[]})", {"Action::SetAgentContext", "sequence"}},
      {R"({"type":"request-browser-access"})", {"Action::RequestBrowserAccess", "\"bundleId\""}},
      {R"({"type":"open-today","day":20260101})", {"Action::OpenToday", "day", "invalid type"}},
      {R"({"type":"assign-project","targets":[]})", {"Action::AssignProject", "missing", "\"projectId\""}},
      {R"({"type":"assign-project","projectId":"p"})", {"Action::AssignProject", "missing", "\"targets\""}},
      {R"({"type":"assign-project","projectId":"p","targets":{}})", {"targets", "invalid type: map", "a sequence"}},
      {R"({"type":"assign-project","projectId":"p","targets":["web"]})", {"targets", "[0]", "struct RuleTarget"}},
      {R"({"type":"assign-project","projectId":"p","targets":[{"source":"web","pattern":"a"},{"source":"web"}]})",
       {"[1]", "struct RuleTarget", "missing", "\"pattern\""}},
      {R"({"type":"assign-project","projectId":"p","targets":[{"source":"web","source":"app","pattern":"a"}]})",
       {"struct RuleTarget", "\"source\"", "twice"}},
      {R"({"type":"Set-Paused","paused":true})",
       {"unknown variant \"Set-Paused\"",
        "expected one of \"connect\", \"cancel-pairing\", \"open-pairing\", \"disconnect\", "
        "\"sync-now\", \"set-paused\", \"set-private-app\", \"set-launch-at-login\", \"set-beta\", \"check-updates\", "
        "\"set-agent-context\", \"request-accessibility\", \"request-browser-access\", \"open-vemlo\", \"open-today\", "
        "\"clear-history\", \"load-projects\", \"assign-project\""}},
      {R"({"type":"set_paused"})", {"unknown variant \"set_paused\""}},
      {R"({"type":5})", {"internally tagged enum Action", "invalid type: integer `5`"}},
      {R"({"type":"connect","type":"sync-now"})", {"\"type\"", "twice"}},
      {R"(["connect"])", {"internally tagged enum Action", "sequence"}},
      {R"("connect")", {"internally tagged enum Action", "string \"connect\""}},
      {R"({"type":"connect"} x)", {}},
  };
  for (const auto& c : cases) {
    auto r = read_action(std::string_view(c.json));
    // ASSERT stops at the first text that parses, since r.error() has nothing to give then.
    ASSERT_FALSE(r) << c.json;
    // Even the case with no required parts must carry some message.
    EXPECT_FALSE(r.error().empty());
    // Parts are searched as substrings, so their order and the words between them are free.
    for (const auto& part : c.parts)
      EXPECT_NE(r.error().find(part), std::string::npos) << c.json << " -> " << r.error();
  }
}

}  // namespace
