/*
 * Checks the JSON writer's escaping and comma placement, and the record reader built on
 * json::read_record: exact 64-bit integer fields, whole-document rules, very deep nesting and
 * repeated keys. Every reader case goes through read_numbers, which parses the text with a
 * json::Document and then reads the root as a Numbers record against kNumberFields. Each case
 * therefore succeeds or fails as a whole, whether the parser or the record reader refuses it.
 */
#include "common/json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Runs s through json::write_string into an empty string, so the result is the full quoted form:
// "a/b" gives "\"a/b\"".
std::string escaped(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}

TEST(JsonWriter, EscapesOnlyTheMinimalSet) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x0b", R"("\u000b")"},  // lower-case hex digits
      {"a/b", R"("a/b")"},      // solidus unchanged
      {"\x7f", "\"\x7f\""},
      {"\xc3\xa9\xe2\x80\xa6\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x80\xa6\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.in), c.out) << c.in;
}

// An empty optional given to member_opt writes neither the member nor a comma. Commas therefore
// appear only between members actually written, whether the empty one comes first or after an
// array.
TEST(JsonWriter, CommasFollowTheMembersWritten) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.member_opt("absent", std::optional<std::string>{});
  w.member("a", std::int64_t{-5});
  w.key("list");
  w.begin_array();
  w.begin_object();
  w.end_object();
  w.null();
  w.u64(UINT64_MAX);
  w.end_array();
  w.member_opt("gone", std::optional<std::int64_t>{});
  w.member("b", true);
  w.end_object();
  EXPECT_EQ(out, R"({"a":-5,"list":[{},null,18446744073709551615],"b":true})");
}

// Both fields start at zero and are marked defaulted below, so a document that leaves them out,
// such as "{}", still reads.
struct Numbers {
  std::int64_t i = 0;
  std::uint64_t u = 0;
};

const json::Field<Numbers> kNumberFields[] = {
    {"i", json::Presence::defaulted, json::plain<Numbers, &Numbers::i>},
    {"u", json::Presence::defaulted, json::plain<Numbers, &Numbers::u>},
};

json::Result<Numbers> read_numbers(std::string_view text) {
  json::Document doc;
  auto root = doc.parse(text);
  if (!root) return std::unexpected(root.error());
  return json::read_record(**root, "Numbers", kNumberFields);
}

// An integer field accepts only an integer literal inside its own type's range. 1.0 and 1e3 fail
// though their values are whole, 9223372036854775808 fails for i, and -1 fails for u.
TEST(JsonReader, IntegersAreExactAndWithoutFractionOrExponent) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"i":9223372036854775807})", true},
      {R"({"i":-9223372036854775808})", true},
      {R"({"i":9223372036854775808})", false},
      {R"({"i":-9223372036854775809})", false},
      {R"({"i":1.0})", false},
      {R"({"i":1e3})", false},
      {R"({"i":"1"})", false},
      {R"({"i":null})", false},
      {R"({"i":true})", false},
      {R"({"u":18446744073709551615})", true},
      {R"({"u":18446744073709551616})", false},
      {R"({"u":-1})", false},
      {R"({"u":0.5})", false},
      {R"({"u":1E2})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_numbers(c.text).has_value(), c.ok) << c.text;
  // The range ends come back exactly, not through a double.
  EXPECT_EQ(read_numbers(R"({"i":-9223372036854775808})")->i, INT64_MIN);
  EXPECT_EQ(read_numbers(R"({"u":18446744073709551615})")->u, UINT64_MAX);
}

// Only whitespace may surround the single value, with no trailing bytes, NUL included. UTF-8 and
// surrogate escapes are checked even in skipped members. Numbers beyond a double pass in unknown
// members but fail in known fields. A byte-order mark is accepted only whole, once, and at the
// very first byte.
TEST(JsonReader, DocumentRules) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {" \n\t{}\r\n ", true},
      {"{} x", false},
      {"{}{}", false},
      {std::string("{}\0", 3), false},  // the parser would stop at the NUL and miss the rest
      {std::string("{} \0junk", 8), false},
      {"", false},
      {"{", false},
      {R"({"i":1,})", false},
      {"{\"\xff\":1}", false},                          // invalid UTF-8 in a key
      {"{\"x\":\"\xc3\"}", false},                      // truncated sequence in a skipped member
      {R"({"x":"\ud800"})", false},                     // lone surrogate escape
      {R"({"x":"a\udc00"})", false},                    // lone low surrogate: no UTF-8 text can hold it
      {R"({"x":["\ude00\ud83d"]})", false},             // a pair in the wrong order
      {R"({"\udfff":1})", false},                       // in a skipped key
      {R"({"x":"\\udc00 \u00e9\uD83D\uDE00"})", true},  // an escaped backslash, then plain text
      {R"({"x":"\ud83d\ude00"})", true},
      {R"({"x":NaN})", false},
      {"{\"x\":[1,{\"a\":[null]}],\"i\":2}", true},  // unknown members skipped whatever they hold
      {R"({"x":1e400,"y":-1e400,"i":2})", true},     // numbers beyond a double, unread
      {"{\"x\":1" + std::string(400, '0') + ",\"i\":2}", true},
      {R"({"i":1e400})", false},
      {R"({"u":-1e400})", false},
      {"{\"u\":1" + std::string(400, '0') + "}", false},
      {"{\"x\":1" + std::string(400, '0') + "e-700,\"i\":2}", true},  // digits past a double, value within
      {"\xEF\xBB\xBF{}", true},                                       // a whole byte-order mark
      {"\xEF\xBB{}", false},                                          // part of one
      {"\xEF{}", false},
      {"\xBB{}", false},
      {"\xBF{}", false},
      {"\xBB\xBF{}", false},
      {"\xEF\xBF{}", false},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", false},  // only one
      {"\xEF\xBB\xBF", false},
      {" \xEF\xBB\xBF{}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_numbers(c.text).has_value(), c.ok) << c.text;
}

// 200,000 levels: the arrays fail only because the root is not an object. Nested inside an unknown
// member they are skipped and i still reads as 7. An unclosed run fails, and 200,000 nested
// objects under the unknown key "a" still read.
TEST(JsonReader, DeepNestingNeverOverflowsTheStack) {
  const std::size_t depth = 200'000;
  std::string arrays = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_FALSE(read_numbers(arrays).has_value());  // a valid document, but not an object
  std::string skipped = "{\"deep\":" + arrays + ",\"i\":7}";
  auto r = read_numbers(skipped);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->i, 7);
  std::string truncated = "{\"deep\":" + std::string(depth, '[');
  EXPECT_FALSE(read_numbers(truncated).has_value());
  std::string objects;
  for (std::size_t k = 0; k < depth; ++k) objects += "{\"a\":";
  objects += "1" + std::string(depth, '}');
  EXPECT_TRUE(read_numbers(objects).has_value());
}

// A known key given twice fails even when both values agree; unknown keys are skipped, so their
// repeats are allowed.
TEST(JsonReader, RepeatedFieldFailsEvenWithTheSameValue) {
  EXPECT_FALSE(read_numbers(R"({"i":1,"i":1})").has_value());
  EXPECT_TRUE(read_numbers(R"({"x":1,"x":2})").has_value());  // unknown keys may repeat
}

}  // namespace
