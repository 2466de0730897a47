/*
 * Checks the day and outbox readers and writers by round trip. Input text is read as a list of
 * records and written back, and the result must either equal a canonical text byte for byte or the
 * read must fail. Most cases start from one complete canonical span and swap one substring, so
 * each case isolates one reading rule. The rules cover required and nullable members, strict types
 * and integers, duplicate keys, skipped unknown members, nesting depth and escape output. Further
 * tests check exact-byte member matching in the web readers, and that the presized list writers
 * produce the same bytes as a plain writer.
 */
#include "store/record_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/files.hpp"
#include "tools/roundtrip.hpp"

namespace {

using tools::Form;

// A complete span in canonical form; cases below vary one thing at a time.
const std::string kSpan =
    R"({"id":"0b7c4d2e-8f1a-4c3b-9d2e-1f0a2b3c4d5e","subject":"web:github.com/acme","kind":"web","app":"Browser",)"
    R"("bundleId":"browser.exe","title":"Pull request","context":{"category":"code","web":{"url":"https://github.com/acme",)"
    R"("site":"github","category":"code","workspace":"acme","project":"tool","projectKey":"T","remote":"github.com/acme/tool",)"
    R"("item":{"type":"pull-request","key":"12","title":"Fix"}},"label":"acme/tool","code":{"repo":"tool","remote":"r",)"
    R"("branch":"main","path":"/src/tool"}},"browser":true,"private":false,"startedAt":1767225600000,"endedAt":1767225660000})";

// Replaces only the first occurrence of from. When it is missing, EXPECT_NE records the failure
// and replace with npos then throws std::out_of_range, which ends the test.
std::string span_with(std::string_view from, std::string_view to) {
  std::string s = kSpan;
  auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
  return s;
}

struct Case {
  const char* name;
  std::string input;     // one span, read as a day file of one element
  std::string expected;  // canonical output of that element; empty = the read fails
};

// Wraps a span as a one-element array, the form that Form::day reads.
std::string day(const std::string& span) { return "[" + span + "]"; }

TEST(SpanJson, CanonicalSpanRoundTripsByteExact) {
  // The complete span is already canonical, so the output must repeat it, member order included.
  auto out = tools::roundtrip(Form::day, day(kSpan));
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(*out, day(kSpan));
}

TEST(SpanJson, ReadingRules) {
  // The smallest span that reads: every required member and an empty context. The reorder case
  // shows the writer restores this member order.
  const std::string minimal =
      R"({"id":"i","subject":"s","kind":"app","app":"A","bundleId":"b","context":{},"browser":false,"private":false,"startedAt":1,"endedAt":2})";
  // The cases establish several rules. A missing or null title both write nothing, and unknown
  // members of any shape are dropped. A context is required and may not be null, and a duplicate
  // key fails even when its value is equal. Kind is a lower-case string or a one-member object
  // whose value is null, and is written back as a string. Times are plain integers within int64,
  // where 9223372036854775808 is one past INT64_MAX, and negative values are accepted. A url may
  // be missing but not null, and an item needs a type. A code context with no known member is
  // written as {}.
  const Case cases[] = {
      {"title missing", span_with(R"("title":"Pull request",)", ""), span_with(R"("title":"Pull request",)", "")},
      {"title null", span_with(R"("title":"Pull request")", R"("title":null)"),
       span_with(R"("title":"Pull request",)", "")},
      {"members in any order",
       R"({"endedAt":2,"startedAt":1,"private":false,"browser":false,"context":{},"bundleId":"b","app":"A","kind":"app","subject":"s","id":"i"})",
       minimal},
      {"empty context between bundleId and browser", minimal, minimal},
      {"extra member of any JSON is skipped",
       span_with(R"("browser":true)", R"("x":[{"a":[1,{"b":null}]}],"browser":true)"), kSpan},
      {"context missing fails",
       span_with(R"("context":{"category":"code","web":{"url":"https://github.com/acme",)",
                 R"("ctx":{"category":"code","web":{"url":"https://github.com/acme",)"),
       ""},
      {"context null fails",
       R"({"id":"i","subject":"s","kind":"app","app":"A","bundleId":"b","context":null,"browser":false,"private":false,"startedAt":1,"endedAt":2})",
       ""},
      {"id twice fails even when equal",
       span_with(R"("subject")", R"("id":"0b7c4d2e-8f1a-4c3b-9d2e-1f0a2b3c4d5e","subject")"), ""},
      {"kind capitalised fails", span_with(R"("kind":"web")", R"("kind":"Web")"), ""},
      {"kind as unit object", span_with(R"("kind":"web")", R"("kind":{"code":null})"),
       span_with(R"("kind":"web")", R"("kind":"code")")},
      {"kind object with a value fails", span_with(R"("kind":"web")", R"("kind":{"code":1})"), ""},
      {"kind object with two members fails", span_with(R"("kind":"web")", R"("kind":{"code":null,"web":null})"), ""},
      {"kind number fails", span_with(R"("kind":"web")", R"("kind":2)"), ""},
      {"startedAt fraction fails", span_with("1767225600000", "1767225600000.0"), ""},
      {"startedAt exponent fails", span_with("1767225600000", "1.7e12"), ""},
      {"startedAt string fails", span_with("1767225600000", "\"1767225600000\""), ""},
      {"startedAt beyond i64 fails", span_with("1767225600000", "9223372036854775808"), ""},
      {"negative times read", span_with("1767225600000", "-5"), span_with("1767225600000", "-5")},
      {"browser null fails", span_with(R"("browser":true)", R"("browser":null)"), ""},
      {"web without url reads empty url", span_with(R"("url":"https://github.com/acme",)", ""),
       span_with(R"("url":"https://github.com/acme")", R"("url":"")")},
      {"web url null fails", span_with(R"("url":"https://github.com/acme")", R"("url":null)"), ""},
      {"web null is none",
       span_with(
           R"("web":{"url":"https://github.com/acme","site":"github","category":"code","workspace":"acme","project":"tool","projectKey":"T","remote":"github.com/acme/tool","item":{"type":"pull-request","key":"12","title":"Fix"}},)",
           R"("web":null,)"),
       span_with(
           R"("web":{"url":"https://github.com/acme","site":"github","category":"code","workspace":"acme","project":"tool","projectKey":"T","remote":"github.com/acme/tool","item":{"type":"pull-request","key":"12","title":"Fix"}},)",
           "")},
      {"item without type fails", span_with(R"({"type":"pull-request","key":"12","title":"Fix"})", R"({"key":"12"})"),
       ""},
      {"item with only type",
       span_with(R"({"type":"pull-request","key":"12","title":"Fix"})", R"({"type":"t","key":null})"),
       span_with(R"({"type":"pull-request","key":"12","title":"Fix"})", R"({"type":"t"})")},
      {"code with nothing set is written as {}",
       span_with(R"({"repo":"tool","remote":"r","branch":"main","path":"/src/tool"})", R"({"repo":null,"x":1})"),
       span_with(R"({"repo":"tool","remote":"r","branch":"main","path":"/src/tool"})", "{}")},
      {"site number fails", span_with(R"("site":"github")", R"("site":7)"), ""},
      {"escapes are canonical", span_with(R"("title":"Pull request")", R"("title":"a\/b\u00e9\u001F\"")"),
       span_with(R"("title":"Pull request")", "\"title\":\"a/b\xc3\xa9\\u001f\\\"\"")},
      {"not an object fails", "[\"i\"]", ""},
  };
  for (const auto& c : cases) {
    auto out = tools::roundtrip(Form::day, day(c.input));
    // An empty expected text means the read must fail. Otherwise the ASSERT stops at the first
    // unreadable case and prints the reader's message.
    if (c.expected.empty()) {
      EXPECT_FALSE(out.has_value()) << c.name;
    } else {
      ASSERT_TRUE(out.has_value()) << c.name << ": " << out.error().message;
      EXPECT_EQ(*out, day(c.expected)) << c.name;
    }
  }
}

TEST(SpanJson, OneBadSpanFailsTheWholeDay) {
  // Drops the last member together with its leading comma, so the text is still valid JSON but
  // lacks endedAt.
  const std::string broken = span_with(R"(,"endedAt":1767225660000)", "");
  // Two good spans before the broken one do not save the day. A top-level object also fails, while
  // an empty array reads as an empty day.
  EXPECT_FALSE(tools::roundtrip(Form::day, "[" + kSpan + "," + kSpan + "," + broken + "]").has_value());
  EXPECT_FALSE(tools::roundtrip(Form::day, "{}").has_value());
  EXPECT_TRUE(tools::roundtrip(Form::day, "[]").has_value());
}

TEST(SpanJson, StoredFilesNestAtMost128Deep) {
  // The array is level one and the span level two: a skipped member may add 126 more.
  auto nested = [](int levels) {
    return span_with(R"("browser":true)",
                     "\"x\":" + std::string(levels, '[') + std::string(levels, ']') + ",\"browser\":true");
  };
  // The nesting is 2 + 126 = 128 levels, which is accepted. One more level, 129, is rejected.
  EXPECT_TRUE(tools::roundtrip(Form::day, day(nested(126))).has_value());
  EXPECT_FALSE(tools::roundtrip(Form::day, day(nested(127))).has_value());
  // The state form has a depth bound too: 40'000 levels of brackets fail to read.
  EXPECT_FALSE(tools::roundtrip(Form::state, std::string(40'000, '[') + std::string(40'000, ']')).has_value());
}

TEST(SessionJson, ReadingRules) {
  // Every member is present and both parts are in canonical order, so the full session must come
  // back unchanged.
  const std::string full =
      R"({"id":"s1","key":"app:x","kind":"app","app":"X","bundleId":"x.exe","context":{"category":"design"},"browser":false,)"
      R"("private":true,"spans":[{"spanId":"a","startedAt":1,"endedAt":2,"title":"T"},{"spanId":"b","startedAt":3,"endedAt":4}]})";
  struct SCase {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"full", full, full},
      {"context missing reads empty",
       R"({"id":"s","key":"k","kind":"meeting","app":"A","bundleId":"b","browser":false,"private":false,"spans":[]})",
       R"({"id":"s","key":"k","kind":"meeting","app":"A","bundleId":"b","context":{},"browser":false,"private":false,"spans":[]})"},
      {"context null fails",
       R"({"id":"s","key":"k","kind":"app","app":"A","bundleId":"b","context":null,"browser":false,"private":false,"spans":[]})",
       ""},
      {"spans missing fails",
       R"({"id":"s","key":"k","kind":"app","app":"A","bundleId":"b","browser":false,"private":false})", ""},
      {"span part without endedAt fails",
       R"({"id":"s","key":"k","kind":"app","app":"A","bundleId":"b","browser":false,"private":false,"spans":[{"spanId":"a","startedAt":1}]})",
       ""},
      {"part title null omitted",
       R"({"id":"s","key":"k","kind":"app","app":"A","bundleId":"b","browser":false,"private":false,"spans":[{"title":null,"endedAt":2,"startedAt":1,"spanId":"a"}]})",
       R"({"id":"s","key":"k","kind":"app","app":"A","bundleId":"b","context":{},"browser":false,"private":false,"spans":[{"spanId":"a","startedAt":1,"endedAt":2}]})"},
  };
  for (const auto& c : cases) {
    // Form::outbox reads a list of sessions, so each case is wrapped in brackets.
    auto out = tools::roundtrip(Form::outbox, "[" + c.input + "]");
    if (c.expected.empty()) {
      EXPECT_FALSE(out.has_value()) << c.name;
    } else {
      ASSERT_TRUE(out.has_value()) << c.name << ": " << out.error().message;
      EXPECT_EQ(*out, "[" + c.expected + "]") << c.name;
    }
  }
}

// Member names select fields by their exact bytes: another case or spelling
// is no member of the record and is skipped like any unknown key.
TEST(FieldMatching, ExactBytes) {
  // "URL", "project_key" and "Item" differ from real names only in case or spelling, so they are
  // skipped; only "url" and "projectKey" bind.
  const auto web = store::read_stored(
      R"({"URL":"https://a.example/","url":"https://b.example/","projectKey":"K","project_key":"X","Item":{"type":"t"}})",
      store::de_web_context);
  // read_stored yields a result that holds an optional, so both layers are checked: the read
  // succeeded and a context is present.
  ASSERT_TRUE(web && *web);
  EXPECT_EQ(**web, (WebContext{.url = "https://b.example/", .projectKey = "K"}));
  const auto item = store::read_stored(R"({"type":"issue","Title":"no","title":"yes"})", store::de_web_item);
  ASSERT_TRUE(item && *item);
  // The key is absent, and "Title" is skipped in favour of "title".
  EXPECT_EQ(**item, (WebItem{.type = "issue", .key = {}, .title = "yes"}));
  // A required member written in another case is missing.
  EXPECT_FALSE(store::read_stored(R"({"Type":"issue"})", store::de_web_item));
}

}  // namespace

namespace {

// Writes the list through a plain writer into an empty string; these are the reference bytes.
template <class List, class Ser>
std::string grown(const List& list, Ser ser) {
  std::string out;
  json::Writer w(out);
  ser(list, w);
  return out;
}

}  // namespace

// The writers a save uses size their buffer up front; the bytes are those of
// the plain writers, whatever the list's length and however its elements vary.
TEST(ListJson, SizedUpFrontWritesTheSameBytes) {
  // Lengths go from 0 to 300. The long titles fall at i = 5, 102, 199 and 296, so n = 17 holds one
  // of them and n = 300 holds four.
  for (const std::size_t n : {0u, 1u, 2u, 17u, 300u}) {
    std::vector<Span> spans;
    std::vector<Session> sessions;
    for (std::size_t i = 0; i < n; ++i) {
      Span s;
      s.id = "span-" + std::to_string(i);
      s.subject = s.app = s.bundleId = "app.exe";
      // Every 97th element is long and full of escapes: the sample mostly misses it.
      if (i % 97 == 5) s.title = std::string(5000, '"') + std::string(3000, '\x01');
      s.startedAt = static_cast<std::int64_t>(i) * 1000;
      s.endedAt = s.startedAt + 500;
      spans.push_back(s);
      Session session{.id = "session-" + std::to_string(i), .key = "app.exe", .app = "App", .bundleId = "app.exe"};
      // Session i gets i % 7 + 1 parts, from 1 to 7, and each part carries that element's title.
      for (std::size_t k = 0; k <= i % 7; ++k)
        session.spans.push_back(SessionSpan{"p" + std::to_string(k), 0, 1, s.title});
      sessions.push_back(std::move(session));
    }
    EXPECT_EQ(store::write_spans(spans), grown(spans, store::ser_spans)) << n;
    EXPECT_EQ(store::write_sessions(sessions), grown(sessions, store::ser_sessions)) << n;
  }
}
