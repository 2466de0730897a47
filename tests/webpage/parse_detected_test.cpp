// Reading the detector's JSON answer into a Detected record.
#include <gtest/gtest.h>

#include "webpage/webpage.hpp"

namespace webpage {
namespace {

// The full answer fills every context field, including the nested item, so one comparison against
// a record built field by field checks each mapping at once. The spaces around the object show
// that surrounding whitespace is accepted.
TEST(ParseDetected, ReadsAFullAnswer) {
  const auto d =
      parse_detected(R"( {"host":"github.com","context":{"site":"github","category":"code","workspace":"acme",)"
                     R"("project":"acme/widgets","projectKey":"AW","remote":"github.com/acme/widgets",)"
                     R"("item":{"type":"pull_request","key":"#42","title":"Fix crash"}},)"
                     R"("sessionKey":"github|acme|acme/widgets","label":"acme/widgets"} )");
  // Streaming the error message makes a failed parse report why. ASSERT stops the test before *d
  // would dereference an empty result.
  ASSERT_TRUE(d.has_value()) << d.error().message;
  Detected want;
  want.host = "github.com";
  want.context.site = "github";
  want.context.category = "code";
  want.context.workspace = "acme";
  want.context.project = "acme/widgets";
  want.context.projectKey = "AW";
  want.context.remote = "github.com/acme/widgets";
  want.context.item = WebItem{"pull_request", "#42", "Fix crash"};
  want.sessionKey = "github|acme|acme/widgets";
  want.label = "acme/widgets";
  EXPECT_EQ(*d, want);
}

// Unknown keys are skipped at both levels, even ones holding arrays, nulls or numbers. A context
// with no known key reads as a default WebContext.
TEST(ParseDetected, EmptyContextAndExtraKeys) {
  const auto d =
      parse_detected(R"({"extra":[{"a":null}],"host":"example.com","context":{"other":1},"sessionKey":"example.com||",)"
                     R"("label":"example.com","more":"x"})");
  ASSERT_TRUE(d.has_value()) << d.error().message;
  EXPECT_EQ(d->host, "example.com");
  EXPECT_EQ(d->context, WebContext{});
  EXPECT_EQ(d->sessionKey, "example.com||");
  EXPECT_EQ(d->label, "example.com");
}

TEST(ParseDetected, ContextFollowsWebContextRules) {
  // A null optional reads as none; an item with only its type is fine.
  const auto d = parse_detected(
      R"({"host":"h","context":{"site":null,"url":"x","item":{"type":"page"}},"sessionKey":"k","label":"l"})");
  ASSERT_TRUE(d.has_value()) << d.error().message;
  EXPECT_EQ(d->context.site, std::nullopt);
  // The url field takes a string here, but the Rejects list shows it may not be null, unlike site.
  EXPECT_EQ(d->context.url, "x");
  // An item with only its type leaves key and title empty. The extra parentheses keep the braced
  // initializer's commas from splitting the macro arguments.
  EXPECT_EQ(d->context.item, (WebItem{"page", std::nullopt, std::nullopt}));
}

// Each text must fail as a whole. The list covers a missing or mistyped required key, a repeated
// key at either level, and a null where an object or string is required. It also covers text
// trailing the object, a top-level array, a string holding a lone surrogate escape, a bare null
// and empty input.
TEST(ParseDetected, Rejects) {
  const char* bad[] = {
      R"({"host":"h","context":{},"sessionKey":"k"})",                                // no label
      R"({"host":1,"context":{},"sessionKey":"k","label":"l"})",                      // host a number
      R"({"host":"h","host":"h","context":{},"sessionKey":"k","label":"l"})",         // host twice
      R"({"host":"h","context":null,"sessionKey":"k","label":"l"})",                  // context null
      R"({"host":"h","context":[],"sessionKey":"k","label":"l"})",                    // context an array
      R"({"host":"h","context":{"site":1},"sessionKey":"k","label":"l"})",            // site a number
      R"({"host":"h","context":{"url":null},"sessionKey":"k","label":"l"})",          // url null
      R"({"host":"h","context":{"item":{"key":"1"}},"sessionKey":"k","label":"l"})",  // item without type
      R"({"host":"h","context":{"site":"a","site":"a"},"sessionKey":"k","label":"l"})",
      R"({"host":"h","context":{},"sessionKey":null,"label":"l"})",
      R"({"host":"h","context":{},"sessionKey":"k","label":"l"} x)",
      R"(["h",{},"k","l"])",
      R"({"host":"h","context":{},"sessionKey":"k","label":"\ud83d"})",
      "null",
      "",
  };
  // Printing the text on failure names the input that was wrongly accepted.
  for (const char* text : bad) EXPECT_FALSE(parse_detected(text).has_value()) << text;
}

}  // namespace
}  // namespace webpage
