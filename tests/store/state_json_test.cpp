/*
 * Checks the state file reader and writer. Reading fills a default for every missing member, and
 * writing always emits the full canonical layout. Each passing case is therefore compared against
 * the default text with one top-level member's value swapped in. The cases cover which members may
 * be null, required keys in connection, device, pairing and settings, strict types, duplicate and
 * trailing input, the carry map's sort and last-wins rule, and a poll secret that is read but
 * never written.
 */
#include "store/state_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tools/roundtrip.hpp"

namespace {

using tools::Form;

// The exact text that write_state gives for a default State; with() edits copies of it.
const std::string kDefault =
    R"({"tracker":{"open":null,"recent":null},"sessions":{"open":[],"carry":{}},)"
    R"("prefs":{"paused":false,"privateApps":[],"launchAtLogin":true,"beta":false,"agentContext":true},)"
    R"("connection":null,"pairing":null,"settings":null,"sync":{}})";

// kDefault with one member's value replaced.
std::string with(std::string_view member, std::string_view value) {
  std::string s = kDefault;
  // Searches for the quoted name followed by a colon, so it finds where the member's value starts.
  // The first match is taken.
  const std::string key = "\"" + std::string(member) + "\":";
  auto at = s.find(key);
  EXPECT_NE(at, std::string::npos);
  at += key.size();
  // The member's value ends where the next top-level member begins.
  int depth = 0;
  std::size_t end = at;
  for (; end < s.size(); ++end) {
    char c = s[end];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      // A closing bracket at depth 0 belongs to the outer object, which happens when the member is
      // last. For "sync":{} the '}' brings depth back to 0, and the final '}' then stops the scan.
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
  }
  // Replaces the old value in place, keeping the member's position, so the result still matches
  // the writer's order.
  s.replace(at, end - at, value);
  return s;
}

// A default-constructed State must write exactly kDefault.
TEST(StateJson, DefaultStateIsWrittenExactly) { EXPECT_EQ(store::write_state(State{}), kDefault); }

TEST(StateJson, ReadingRules) {
  const std::string span =
      R"({"id":"i","subject":"s","kind":"app","app":"A","bundleId":"b","context":{},"browser":false,"private":false,"startedAt":1,"endedAt":2})";
  const std::string connection =
      R"({"baseUrl":"https://example.test","device":{"id":"d","kind":"desktop","name":"n","createdAt":"2026-01-01T00:00:00Z"},"userName":"U"})";
  const std::string pairing_head =
      R"("pairingId":"p","pollSecret":"","userCode":"ABCD","verificationUrl":"https://v","expiresAt":"2026-01-01T00:10:00Z","intervalSeconds":5)";
  // Connection, pairing and settings may be null; tracker, prefs and sync may not, and a repeated
  // top-level member fails. Connection needs userName, and device needs all four of its keys; an
  // extra device member is dropped. A null or missing pairing error is omitted, and a present one
  // is written last. A settings gap of 0 is kept as a value distinct from null, and a negative
  // interval fails.
  struct Case {
    const char* name;
    std::string input;
    std::string expected;  // empty: the whole file fails
  } cases[] = {
      {"empty object", "{}", kDefault},
      {"only unknown members", R"({"version":3,"x":{"tracker":null}})", kDefault},
      {"members in any order", R"({"sync":{},"prefs":{},"tracker":{}})", kDefault},
      {"prefs.paused alone", R"({"prefs":{"paused":true}})",
       with("prefs", R"({"paused":true,"privateApps":[],"launchAtLogin":true,"beta":false,"agentContext":true})")},
      {"nullable members", R"({"connection":null,"pairing":null,"settings":null})", kDefault},
      {"sync null fails", R"({"sync":null})", ""},
      {"tracker null fails", R"({"tracker":null})", ""},
      {"prefs null fails", R"({"prefs":null})", ""},
      {"sessions twice fails", R"({"sessions":{},"sessions":{}})", ""},
      {"tracker with only recent", R"({"tracker":{"recent":)" + span + "}}",
       with("tracker", R"({"open":null,"recent":)" + span + "}")},
      {"privateApps with a number fails", R"({"prefs":{"privateApps":["a",1]}})", ""},
      {"privateApps null fails", R"({"prefs":{"privateApps":null}})", ""},
      {"connection", R"({"connection":)" + connection + "}", with("connection", connection)},
      {"connection without userName fails",
       R"({"connection":{"baseUrl":"b","device":{"id":"d","kind":"k","name":"n","createdAt":"c"}}})", ""},
      {"device missing a key fails",
       R"({"connection":{"baseUrl":"b","userName":"u","device":{"id":"d","kind":"k","name":"n"}}})", ""},
      {"device extra member dropped",
       R"({"connection":{"baseUrl":"https://example.test","userName":"U","device":{"id":"d","kind":"desktop","name":"n","createdAt":"2026-01-01T00:00:00Z","os":"win"}}})",
       with("connection", connection)},
      {"pairing without error", "{\"pairing\":{" + pairing_head + "}}", with("pairing", "{" + pairing_head + "}")},
      {"pairing error null", "{\"pairing\":{" + pairing_head + ",\"error\":null}}",
       with("pairing", "{" + pairing_head + "}")},
      {"pairing with error", "{\"pairing\":{\"error\":\"refused\"," + pairing_head + "}}",
       with("pairing", "{" + pairing_head + ",\"error\":\"refused\"}")},
      {"pairing secret is never written",
       "{\"pairing\":{" +
           std::string(
               R"("pairingId":"p","pollSecret":"s3cret","userCode":"ABCD","verificationUrl":"https://v","expiresAt":"2026-01-01T00:10:00Z","intervalSeconds":5)") +
           "}}",
       with("pairing", "{" + pairing_head + "}")},
      {"pairing without userCode fails",
       R"({"pairing":{"pairingId":"p","pollSecret":"","verificationUrl":"v","expiresAt":"e","intervalSeconds":5}})",
       ""},
      {"negative interval fails",
       "{\"pairing\":{\"pairingId\":\"p\",\"pollSecret\":\"\",\"userCode\":\"A\",\"verificationUrl\":\"v\","
       "\"expiresAt\":\"e\",\"intervalSeconds\":-1}}",
       ""},
      {"settings without gap",
       R"({"settings":{"privateDomains":["bank.test"],"flushIntervalSeconds":60,"idleTimeoutSeconds":300}})",
       with("settings", R"({"privateDomains":["bank.test"],"flushIntervalSeconds":60,"idleTimeoutSeconds":300})")},
      {"settings gap 0 kept",
       R"({"settings":{"sessionGapSeconds":0,"privateDomains":[],"flushIntervalSeconds":60,"idleTimeoutSeconds":300}})",
       with("settings",
            R"({"privateDomains":[],"flushIntervalSeconds":60,"idleTimeoutSeconds":300,"sessionGapSeconds":0})")},
      {"settings gap null is none",
       R"({"settings":{"sessionGapSeconds":null,"privateDomains":[],"flushIntervalSeconds":1,"idleTimeoutSeconds":2}})",
       with("settings", R"({"privateDomains":[],"flushIntervalSeconds":1,"idleTimeoutSeconds":2})")},
      {"settings without privateDomains fails", R"({"settings":{"flushIntervalSeconds":60,"idleTimeoutSeconds":300}})",
       ""},
      {"sync with only lastError", R"({"sync":{"lastError":"offline"}})", with("sync", R"({"lastError":"offline"})")},
      {"sync lastOkAt fraction fails", R"({"sync":{"lastOkAt":1.5}})", ""},
      {"carry sorted bytewise, later value wins",
       R"({"sessions":{"carry":{"b":["x",1],"B":["y",2],"b":["z",3],"a":["w",-4]}}})",
       with("sessions", R"({"open":[],"carry":{"B":["y",2],"a":["w",-4],"b":["z",3]}})")},
      {"carry of three elements fails", R"({"sessions":{"carry":{"k":["x",1,2]}}})", ""},
      {"carry of one element fails", R"({"sessions":{"carry":{"k":["x"]}}})", ""},
      {"carry with types swapped fails", R"({"sessions":{"carry":{"k":[1,"x"]}}})", ""},
      {"open session without spans reads",
       R"({"sessions":{"open":[{"id":"s","key":"k","kind":"app","app":"A","bundleId":"b","browser":false,"private":false,"spans":[]}]}})",
       with(
           "sessions",
           R"({"open":[{"id":"s","key":"k","kind":"app","app":"A","bundleId":"b","context":{},"browser":false,"private":false,"spans":[]}],"carry":{}})")},
      {"trailing text fails", "{} {}", ""},
      {"not an object fails", "[]", ""},
  };
  for (const auto& c : cases) {
    // The state form reads a whole file, so cases are passed without wrapping.
    auto out = tools::roundtrip(Form::state, c.input);
    if (c.expected.empty()) {
      EXPECT_FALSE(out.has_value()) << c.name;
    } else {
      ASSERT_TRUE(out.has_value()) << c.name << ": " << out.error().message;
      EXPECT_EQ(*out, c.expected) << c.name;
    }
  }
}

// The poll secret is kept on the parsed pairing for use in memory, yet write_state leaves it out.
TEST(StateJson, PollSecretStaysInMemory) {
  auto st = store::parse_state(
      R"({"pairing":{"pairingId":"p","pollSecret":"s3cret","userCode":"A","verificationUrl":"v","expiresAt":"e","intervalSeconds":5}})");
  ASSERT_TRUE(st);
  ASSERT_TRUE(st->pairing);
  EXPECT_EQ(st->pairing->pollSecret, "s3cret");
  EXPECT_EQ(store::write_state(*st).find("s3cret"), std::string::npos);
}

}  // namespace
