// The upload form of sessions, checked byte for byte: keys sorted at every
// level, compact, every privacy reduction, the clipping lengths, the time form.
#include <gtest/gtest.h>

#include <limits>

#include "api/push_payload.hpp"
#include "api/rfc3339.hpp"
#include "text/text.hpp"

namespace {

constexpr std::int64_t kT0 = 1'700'000'000'123;  // 2023-11-14T22:13:20.123Z
// The marker clip puts where it cuts a text; the expected clipped values are built from it.
const std::string kEll = "\xe2\x80\xa6";
const std::string kEmoji = "\xf0\x9f\x98\x80";  // two UTF-16 units

// One span of 60 seconds from kT0 titled "Title"; the kind and the browser and private flags vary
// per case.
Session base(SpanKind kind, bool browser = false, bool is_private = false) {
  Session s;
  s.id = "s1";
  s.key = "key";
  s.kind = kind;
  s.app = "App";
  s.bundleId = "app.exe";
  s.browser = browser;
  s.is_private = is_private;
  s.spans = {SessionSpan{.spanId = "p1", .startedAt = kT0, .endedAt = kT0 + 60'000, .title = "Title"}};
  return s;
}

// Every web field is set, with a query and a fragment in the address, so each case shows which
// parts survive.
WebContext full_web() {
  return WebContext{.url = "https://github.com/acme/x/issues/1?q=secret#frag",
                    .site = "github",
                    .category = "code",
                    .workspace = "acme",
                    .project = "x",
                    .projectKey = "X",
                    .remote = "github.com/acme/x",
                    .item = WebItem{.type = "issue", .key = "1", .title = "Bug"}};
}

// Every code field is set, so the cases show where repo and path travel.
CodeInfo full_code() {
  return CodeInfo{.repo = "vemlo", .remote = "github.com/acme/vemlo", .branch = "main", .path = "/home/me/vemlo"};
}

// The expected span records: keys sorted, so endedAt comes before startedAt, times written in UTC
// with milliseconds, and no span id; kSpanNoTitle serves the cases that drop titles.
const std::string kSpan =
    R"({"endedAt":"2023-11-14T22:14:20.123Z","startedAt":"2023-11-14T22:13:20.123Z","title":"Title"})";
const std::string kSpanNoTitle = R"({"endedAt":"2023-11-14T22:14:20.123Z","startedAt":"2023-11-14T22:13:20.123Z"})";

struct PayloadCase {
  const char* name;
  Session session;
  std::string json;
};

std::vector<PayloadCase> payload_cases() {
  std::vector<PayloadCase> cases;
  {
    // For an app the category goes into desktop and the label is dropped.
    Session s = base(SpanKind::app);
    s.context.category = "editor";
    s.context.label = "ignored for apps";
    cases.push_back(
        {"app session keeps its titles, no label", s,
         R"({"app":"App","desktop":{"bundleId":"app.exe","category":"editor"},"id":"s1","kind":"app","spans":[)" +
             kSpan + "]}"});
  }
  {
    // A browser session recorded as an app keeps its span but loses the title.
    Session s = base(SpanKind::app, /*browser=*/true);
    cases.push_back(
        {"a browser as an app sends no titles", s,
         R"({"app":"App","desktop":{"bundleId":"app.exe"},"id":"s1","kind":"app","spans":[)" + kSpanNoTitle + "]}"});
  }
  {
    Session s = base(SpanKind::meeting);
    s.context.category = "meeting";
    s.context.label = "Standup";
    cases.push_back(
        {"meeting: no label", s,
         R"({"app":"App","desktop":{"bundleId":"app.exe","category":"meeting"},"id":"s1","kind":"meeting","spans":[)" +
             kSpan + "]}"});
  }
  {
    // A web session keeps its label; the web object comes last in key order, with the item nested
    // and its keys sorted too, and the address whole with its query and fragment.
    Session s = base(SpanKind::web, true);
    s.context.category = "code";
    s.context.web = full_web();
    s.context.label = "acme/x";
    cases.push_back(
        {"web: the whole page, keys sorted down to the item", s,
         R"({"app":"App","desktop":{"bundleId":"app.exe","category":"code"},"id":"s1","kind":"web","label":"acme/x","spans":[)" +
             kSpan +
             R"(],"web":{"category":"code","item":{"key":"1","title":"Bug","type":"issue"},"project":"x","projectKey":"X","remote":"github.com/acme/x","site":"github","url":"https://github.com/acme/x/issues/1?q=secret#frag","workspace":"acme"}})"});
  }
  {
    // A web session without a page still sends a web object, with an empty address.
    Session s = base(SpanKind::web, true);
    cases.push_back({"web without a page: an empty address", s,
                     R"({"app":"App","desktop":{"bundleId":"app.exe"},"id":"s1","kind":"web","spans":[)" + kSpan +
                         R"(],"web":{"url":""}})"});
  }
  {
    // A private page is cut to scheme, host and "/", label and titles are dropped, and the
    // category stays in desktop while the web object holds the address alone.
    Session s = base(SpanKind::web, true, /*private=*/true);
    s.context.category = "code";
    s.context.web = full_web();
    s.context.label = "acme/x";
    cases.push_back(
        {"private web: host only, no label, no titles, category stays", s,
         R"({"app":"App","desktop":{"bundleId":"app.exe","category":"code"},"id":"s1","kind":"web","spans":[)" +
             kSpanNoTitle + R"(],"web":{"url":"https://github.com/"}})"});
  }
  {
    Session s = base(SpanKind::web, true, true);
    // Scheme and host come out lower-case, a non-ASCII host in its ASCII-compatible form, and the
    // port, path and query are dropped.
    s.context.web = WebContext{.url =
                                   "HTTPS://B\xC3\xBC"
                                   "cher.Example:8443/a/b?c"};
    cases.push_back({"private web: the host as the URL parser writes it", s,
                     R"({"app":"App","desktop":{"bundleId":"app.exe"},"id":"s1","kind":"web","spans":[)" +
                         kSpanNoTitle + R"(],"web":{"url":"https://xn--bcher-kva.example/"}})"});
  }
  for (const char* url : {"", "not a url", "mailto:someone@example.com"}) {
    Session s = base(SpanKind::web, true, true);
    s.context.web = WebContext{.url = url};
    cases.push_back({"private web without a host", s,
                     R"({"app":"App","desktop":{"bundleId":"app.exe"},"id":"s1","kind":"web","spans":[)" +
                         kSpanNoTitle + R"(],"web":{"url":"https://private.invalid/"}})"});
  }
  {
    Session s = base(SpanKind::web, true, true);
    // A private web session with no page at all gets the same placeholder.
    cases.push_back({"private web without a page part", s,
                     R"({"app":"App","desktop":{"bundleId":"app.exe"},"id":"s1","kind":"web","spans":[)" +
                         kSpanNoTitle + R"(],"web":{"url":"https://private.invalid/"}})"});
  }
  {
    Session s = base(SpanKind::code);
    s.context.category = "code";
    s.context.code = full_code();
    s.context.label = "vemlo";
    // The repository name also travels as the desktop project, and the local path travels in
    // desktop, not in code.
    cases.push_back(
        {"code: repository in code and desktop", s,
         R"({"app":"App","code":{"branch":"main","remote":"github.com/acme/vemlo","repo":"vemlo"},"desktop":{"bundleId":"app.exe","category":"code","path":"/home/me/vemlo","project":"vemlo"},"id":"s1","kind":"code","label":"vemlo","spans":[)" +
             kSpan + "]}"});
  }
  {
    Session s = base(SpanKind::code);
    // Empty code fields are left out, so only the branch is sent.
    s.context.code = CodeInfo{.repo = {}, .remote = {}, .branch = "dev", .path = {}};
    cases.push_back(
        {"code: absent parts are left out", s,
         R"({"app":"App","code":{"branch":"dev"},"desktop":{"bundleId":"app.exe"},"id":"s1","kind":"code","spans":[)" +
             kSpan + "]}"});
  }
  {
    // A code session with no code info still sends an empty code object.
    Session s = base(SpanKind::code);
    cases.push_back({"code without a code part travels as {}", s,
                     R"({"app":"App","code":{},"desktop":{"bundleId":"app.exe"},"id":"s1","kind":"code","spans":[)" +
                         kSpan + "]}"});
  }
  {
    // Private code sends an empty code object; desktop keeps only bundle id and category, and
    // label, path, project and titles are dropped.
    Session s = base(SpanKind::code, false, true);
    s.context.category = "code";
    s.context.code = full_code();
    s.context.label = "vemlo";
    cases.push_back(
        {"private code: {} and only bundle id and category", s,
         R"({"app":"App","code":{},"desktop":{"bundleId":"app.exe","category":"code"},"id":"s1","kind":"code","spans":[)" +
             kSpanNoTitle + "]}"});
  }
  {
    Session s = base(SpanKind::app, false, true);
    // 100 characters clip to 79 and the marker, 80 units in all.
    s.app = std::string(100, 'a');
    cases.push_back({"private app: the app name stays, clipped", s,
                     R"({"app":")" + std::string(79, 'a') + kEll +
                         R"(","desktop":{"bundleId":"app.exe"},"id":"s1","kind":"app","spans":[)" + kSpanNoTitle +
                         "]}"});
  }
  {
    Session s = base(SpanKind::app);
    s.spans[0].title = "tab\there \"quoted\" back\\slash \x01 \xc3\xa9 </script>";
    // A second span with times -1 and 0 and no title: written just before and at the epoch, after
    // the first span, with no title key.
    s.spans.push_back(SessionSpan{.spanId = "p2", .startedAt = -1, .endedAt = 0, .title = {}});
    cases.push_back(
        {"escapes, spans in order, times before 1970", s,
         R"({"app":"App","desktop":{"bundleId":"app.exe"},"id":"s1","kind":"app","spans":[{"endedAt":"2023-11-14T22:14:20.123Z","startedAt":"2023-11-14T22:13:20.123Z","title":"tab\there \"quoted\" back\\slash \u0001 )"
         "\xc3\xa9"
         R"( </script>"},{"endedAt":"1970-01-01T00:00:00.000Z","startedAt":"1969-12-31T23:59:59.999Z"}]})"});
  }
  return cases;
}

TEST(PushPayload, IsTheExactRecordAndItsSizeIsItsBytes) {
  for (const auto& c : payload_cases()) {
    // The size must equal the serialized byte count exactly, not an estimate.
    const auto p = api::push_payload(c.session);
    const auto text = api::push_session_json(p);
    EXPECT_EQ(text, c.json) << c.name;
    EXPECT_EQ(api::payload_size(p), c.json.size()) << c.name;
  }
}

TEST(PushPayload, ClipsEachFieldToItsLength) {
  struct Limit {
    const char* field;
    std::size_t max;
  };
  // Each field filled one unit past its limit with an emoji straddling the cut.
  const auto over = [](std::size_t max) { return std::string(max - 2, 'x') + kEmoji + "y"; };
  // The emoji would end exactly at max, leaving no room for the marker, so the clipped form is max
  // - 2 letters and the marker, max - 1 units.
  const auto cut = [](std::size_t max) { return std::string(max - 2, 'x') + kEll; };
  Session s = base(SpanKind::code);
  s.app = over(80);
  s.bundleId = over(200);
  s.context.label = over(200);
  s.context.category = over(50);  // the category is not clipped
  s.context.code = CodeInfo{.repo = over(200), .remote = over(300), .branch = over(200), .path = over(1000)};
  s.spans[0].title = over(300);
  const auto p = api::push_payload(s);
  EXPECT_EQ(p.app, cut(80));
  EXPECT_EQ(p.desktop.bundleId, cut(200));
  EXPECT_EQ(p.label, cut(200));
  EXPECT_EQ(p.desktop.category, over(50));
  EXPECT_EQ(p.code->repo, cut(200));
  EXPECT_EQ(p.code->remote, cut(300));
  EXPECT_EQ(p.code->branch, cut(200));
  // The desktop project is the repo clipped at 200, like the repo itself.
  EXPECT_EQ(p.desktop.project, cut(200));
  EXPECT_EQ(p.desktop.path, cut(1000));
  EXPECT_EQ(p.spans[0].title, cut(300));

  // At the limit nothing is cut; the web context travels unclipped.
  Session w = base(SpanKind::web);
  // 78 letters and a two-unit emoji make exactly 80 units, so nothing is cut.
  w.app = std::string(78, 'a') + kEmoji;
  w.context.web = WebContext{.url = std::string(5000, 'u')};
  const auto pw = api::push_payload(w);
  EXPECT_EQ(pw.app, w.app);
  EXPECT_EQ(pw.web->url.size(), 5000u);
}

TEST(Clip, AtTheUploadLimits) {
  // Lengths count UTF-16 units, the marker as one: 100 letters give 79 and the marker.
  EXPECT_EQ(clip(std::string(100, 'a'), 80), std::string(79, 'a') + kEll);
  EXPECT_EQ(clip(std::string(80, 'a'), 80), std::string(80, 'a'));
  // A text of exactly 80 units stays whole, even when the emoji fills the last two.
  EXPECT_EQ(clip(std::string(78, 'a') + kEmoji, 80), std::string(78, 'a') + kEmoji);
  // 81 units: keeping the emoji would leave no room for the marker, so the cut falls before it, 79
  // units in all.
  EXPECT_EQ(clip(std::string(78, 'a') + kEmoji + "b", 80), std::string(78, 'a') + kEll);
  // 81 units again: here 77 letters and the emoji fit with the marker, 80 units in all.
  EXPECT_EQ(clip(std::string(77, 'a') + kEmoji + "bc", 80), std::string(77, 'a') + kEmoji + kEll);
  // Empty input stays empty.
  EXPECT_EQ(clip("", 80), "");
}

TEST(Rfc3339Utc, WritesUtcWithMillisecondsAndFallsBackToTheEpoch) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {kT0, "2023-11-14T22:13:20.123Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {-1000, "1969-12-31T23:59:59.000Z"},
      {951'782'400'000, "2000-02-29T00:00:00.000Z"},
      {253'402'300'799'999, "9999-12-31T23:59:59.999Z"},
      {253'402'300'800'000, "1970-01-01T00:00:00.000Z"},  // year 10000
      {-62'167'219'200'000, "0000-01-01T00:00:00.000Z"},
      {-62'167'219'200'001, "1970-01-01T00:00:00.000Z"},
      {kMin, "1970-01-01T00:00:00.000Z"},
      {kMax, "1970-01-01T00:00:00.000Z"},
  };
  // Milliseconds always take three digits, and negative values count back from the epoch, so -1 is
  // the last millisecond before it; years 0000 to 9999 are written, and anything outside,
  // including both int64 extremes, gives the epoch's text.
  for (const auto& c : cases) EXPECT_EQ(api::rfc3339_utc(c.ms), c.text) << c.ms;
}

TEST(Rfc3339Read, ReadsInstantsAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"2023-11-14T22:13:20.123Z", kT0},
      {"2023-11-14t22:13:20.123456789Z", kT0},
      {"2023-11-14 22:13:20.1239Z", kT0},
      {"2023-11-14T23:13:20.123+01:00", kT0},
      {"2023-11-14T20:13:20.123-02:00", kT0},
      {"2023-11-14T22:13:20Z", kT0 - 123},
      {"2023-11-14T22:13:20.1Z", kT0 - 23},
      {"1969-12-31T23:59:59.999Z", -1},
      {"2024-02-29T00:00:00Z", 1'709'164'800'000},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2023-11-14T22:13:20", std::nullopt},
      {"2023-11-14T22:13:20.Z", std::nullopt},
      {"2023-11-14T22:13:20Zx", std::nullopt},
      {"2023-11-14T24:00:00Z", std::nullopt},
      {"2023-13-01T00:00:00Z", std::nullopt},
      {"2023-11-14T22:13:20+0100", std::nullopt},
      {"23-11-14T22:13:20Z", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  // A lower-case t or a space may separate date and time, fraction digits past three are dropped
  // without rounding (.1239 gives .123), one digit counts as tenths (kT0 - 23), and a ±hh:mm
  // offset is taken off; a missing zone, empty fraction, trailing text, hour 24, month 13, an
  // offset without a colon, a two-digit year, a 29 February outside a leap year or non-time text
  // give nullopt.
  for (const auto& c : cases) EXPECT_EQ(api::parse_rfc3339_ms(c.text), c.ms) << c.text;
}

}  // namespace
