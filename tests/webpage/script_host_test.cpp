// The engine host: lazy creation per thread, final failure, and scripts that
// misbehave (throw, recurse or allocate without end, return non-text).
#include <gtest/gtest.h>

#include <thread>

#include "webpage/detection_script.hpp"
#include "webpage/script_host.hpp"
#include "webpage/webpage.hpp"

namespace webpage {
namespace {

using State = ScriptHost::State;

// The script's top-level code bumps runs each time it is evaluated, so the "1:" prefix on both
// answers proves the second detect reused the engine. The state and evaluation count show nothing
// runs before the first detect.
TEST(ScriptHost, EvaluatesTheScriptOnceOnFirstCall) {
  // Each evaluation bumps a counter that the answer reports.
  ScriptHost host(R"(var runs = (typeof runs === "number" ? runs : 0) + 1;
                     function vemloDetect(url, title) { return runs + ":" + url + ":" + title; })");
  EXPECT_EQ(host.state(), State::not_created);
  EXPECT_EQ(host.evaluations(), 0);
  EXPECT_EQ(host.detect("a", "b"), "1:a:b");
  EXPECT_EQ(host.detect("c", ""), "1:c:");
  EXPECT_EQ(host.state(), State::ready);
  EXPECT_EQ(host.evaluations(), 1);
}

// thread_host gives each thread its own host, whose engine the free detect function builds on
// first use. Running the same checks on two threads in turn shows the second thread's host starts
// not_created again and ends with exactly one evaluation.
TEST(ScriptHost, ThreadHostIsCreatedOncePerThread) {
  auto run = [] {
    ScriptHost& host = thread_host();
    EXPECT_EQ(host.state(), State::not_created);
    EXPECT_TRUE(detect("https://github.com/acme", "").has_value());
    EXPECT_TRUE(detect("https://example.com/", "x").has_value());
    EXPECT_EQ(&thread_host(), &host);
    EXPECT_EQ(host.state(), State::ready);
    EXPECT_EQ(host.evaluations(), 1);
  };
  std::thread first(run);
  first.join();
  // A new thread starts from nothing again and builds its own engine.
  std::thread second(run);
  second.join();
}

// A throw in top-level code fails the host even though the entry function was defined before the
// throw. A later detect returns none without evaluating again, so evaluations stays at 1.
TEST(ScriptHost, ScriptThatThrowsLeavesHostFailedForGood) {
  ScriptHost host(R"(function vemloDetect() { return "x"; } throw new Error("broken");)");
  EXPECT_EQ(host.detect("https://a.com/", ""), std::nullopt);
  EXPECT_EQ(host.state(), State::failed);
  EXPECT_EQ(host.detect("https://a.com/", ""), std::nullopt);
  EXPECT_EQ(host.evaluations(), 1);
}

TEST(ScriptHost, ScriptIsStrict) {
  // Assigning an undeclared name only throws in strict mode.
  ScriptHost host(R"(undeclared = 1; function vemloDetect() { return "x"; })");
  // The strict-mode error in top-level code is treated like any thrown error, so the whole host
  // fails.
  EXPECT_EQ(host.detect("u", "t"), std::nullopt);
  EXPECT_EQ(host.state(), State::failed);
}

TEST(ScriptHost, ScriptIsEvaluatedUnderItsFileName) {
  ScriptHost host(R"(function vemloDetect() { try { null.x; } catch (e) { return e.stack; } })");
  const auto stack = host.detect("u", "t");
  ASSERT_TRUE(stack.has_value());
  // The stack of an error caught inside the script contains "eval_script", the name the script is
  // evaluated under.
  EXPECT_NE(stack->find("eval_script"), std::string::npos) << *stack;
}

TEST(ScriptHost, SyntaxErrorFails) {
  ScriptHost host("function vemloDetect( {");
  EXPECT_EQ(host.detect("u", "t"), std::nullopt);
  EXPECT_EQ(host.state(), State::failed);
}

// A missing global, a non-function value, an object with a call method and a getter that throws
// all give none. Yet the host stays ready, unlike after a failed evaluation.
TEST(ScriptHost, MissingOrNonFunctionEntryGivesNone) {
  for (const char* script : {"var other = 1;", "var vemloDetect = 42;", "var vemloDetect = { call() {} };",
                             "Object.defineProperty(globalThis, 'vemloDetect', { get() { throw 1; } });"}) {
    ScriptHost host(script);
    EXPECT_EQ(host.detect("https://a.com/", ""), std::nullopt) << script;
    EXPECT_EQ(host.state(), State::ready) << script;
  }
}

// Each case pairs a name with a script. PrintTo shows only the name in gtest output, and the
// generator closing the suite uses it as the test's suffix.
struct NoAnswerCase {
  const char* name;
  const char* script;
};

void PrintTo(const NoAnswerCase& c, std::ostream* os) { *os << c.name; }

class NoAnswer : public testing::TestWithParam<NoAnswerCase> {};

TEST_P(NoAnswer, GivesNoneAndHostStaysReady) {
  // Each script answers "ok" for the address "fine", so the same engine is
  // shown to work after the failing call.
  ScriptHost host(GetParam().script);
  EXPECT_EQ(host.detect("bad", "title"), std::nullopt);
  EXPECT_EQ(host.state(), State::ready);
  EXPECT_EQ(host.detect("fine", ""), "ok");
  // Repeating the bad call after the good one shows that a failed call leaves no lasting effect,
  // with evaluations still 1.
  EXPECT_EQ(host.detect("bad", "title"), std::nullopt);
  EXPECT_EQ(host.evaluations(), 1);
}

// Only a primitive string counts as an answer; null, undefined, numbers, objects, a String wrapper
// and a string with a lone surrogate all give none. Throws (even throw null), runaway recursion
// and unbounded growth through arrays or a doubling string also end the call with none. The
// process keeps running and the host stays usable.
INSTANTIATE_TEST_SUITE_P(
    Scripts, NoAnswer,
    testing::Values(
        NoAnswerCase{"ReturnsNull", R"(function vemloDetect(u) { return u === "fine" ? "ok" : null; })"},
        NoAnswerCase{"ReturnsUndefined", R"(function vemloDetect(u) { if (u === "fine") return "ok"; })"},
        NoAnswerCase{"ReturnsNumber", R"(function vemloDetect(u) { return u === "fine" ? "ok" : 42; })"},
        NoAnswerCase{"ReturnsObject", R"(function vemloDetect(u) { return u === "fine" ? "ok" : { a: 1 }; })"},
        NoAnswerCase{"ReturnsStringObject",
                     R"(function vemloDetect(u) { return u === "fine" ? "ok" : new String("x"); })"},
        NoAnswerCase{"ReturnsLoneSurrogate", R"(function vemloDetect(u) { return u === "fine" ? "ok" : "a\ud83d"; })"},
        NoAnswerCase{"Throws", R"(function vemloDetect(u) { if (u === "fine") return "ok"; throw new Error("x"); })"},
        NoAnswerCase{"ThrowsNull", R"(function vemloDetect(u) { if (u === "fine") return "ok"; throw null; })"},
        NoAnswerCase{"RecursesWithoutEnd",
                     R"(function deeper(n) { return deeper(n + 1) + 1; }
                        function vemloDetect(u) { return u === "fine" ? "ok" : String(deeper(0)); })"},
        NoAnswerCase{"AllocatesWithoutEnd",
                     R"(function vemloDetect(u) {
                          if (u === "fine") return "ok";
                          const hoard = [];
                          for (;;) hoard.push(new Array(100000).fill(u + hoard.length));
                        })"},
        NoAnswerCase{"GrowsOneStringWithoutEnd",
                     R"(function vemloDetect(u) {
                          if (u === "fine") return "ok";
                          let s = "x";
                          for (;;) s = s + s;
                        })"}),
    [](const testing::TestParamInfo<NoAnswerCase>& param_info) { return std::string(param_info.param.name); });

// t.length counts UTF-16 code units. The empty title gives 0, and "caf" plus a two-byte sequence,
// a space and a four-byte sequence becoming a surrogate pair gives 3 + 1 + 1 + 2 = 7. The answer
// returns as the same UTF-8 bytes.
TEST(ScriptHost, ArgumentsArriveAsStrings) {
  ScriptHost host(R"(function vemloDetect(u, t) { return typeof u + "," + typeof t + "," + t.length + "," + t; })");
  EXPECT_EQ(host.detect("https://a.com/", ""), "string,string,0,");
  // UTF-8 in, UTF-16 length inside, UTF-8 out.
  EXPECT_EQ(host.detect("https://a.com/", "caf\xc3\xa9 \xf0\x9f\x98\x80"),
            "string,string,7,caf\xc3\xa9 \xf0\x9f\x98\x80");
}

// The embedded script must hold only bytes from 1 to 0x7F, be followed by a NUL just past its
// view, and open with the strict-mode directive.
TEST(ScriptHost, EmbeddedScriptIsPlainAscii) {
  const std::string_view script = detection_script();
  ASSERT_FALSE(script.empty());
  for (const char c : script) ASSERT_TRUE(c > 0 && static_cast<unsigned char>(c) < 0x80);
  EXPECT_EQ(script.data()[script.size()], '\0');
  EXPECT_TRUE(script.starts_with("\"use strict\";"));
}

TEST(ScriptHost, EmbeddedScriptEvaluatesWithoutUrlClassInTheEngine) {
  // The engine brings no URL class; the script installs its own.
  ScriptHost host(std::string(detection_script()) +
                  "\nconst real = vemloDetect;\nglobalThis.vemloDetect = function (u) {"
                  " return u === 'probe' ? String(URL === MiniUrl) : real(u, ''); };");
  // The wrapper answers the probe with whether the global URL is the script's MiniUrl and passes
  // any other address to the real function. The ready state shows the whole script evaluated.
  EXPECT_EQ(host.detect("probe", ""), "true");
  EXPECT_EQ(host.state(), State::ready);
}

}  // namespace
}  // namespace webpage
