/*
 * Checks json::compact, which writes a parsed value back without whitespace, keeping each object's
 * keys in document order or sorting them. rewrite parses into a fresh Document and compacts the
 * root. When parsing fails it records the failure and returns an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/json_value.hpp"

namespace {

std::string rewrite(const std::string& text, json::KeyOrder order = json::KeyOrder::document) {
  json::Document doc;
  auto root = doc.parse(text);
  EXPECT_TRUE(root) << text;
  return root ? json::compact(**root, order) : "";
}

TEST(JsonValue, WritesAnyValueCompactly) {
  struct Case {
    std::string in;
    std::string document;
    std::string sorted;
  } cases[] = {
      {" { \"b\" : 1 , \"a\" : [ true , false , null ] } ", R"({"b":1,"a":[true,false,null]})",
       R"({"a":[true,false,null],"b":1})"},
      {R"({"b":{"d":1,"c":2},"a":[{"z":0,"y":1}]})", R"({"b":{"d":1,"c":2},"a":[{"z":0,"y":1}]})",
       R"({"a":[{"y":1,"z":0}],"b":{"c":2,"d":1}})"},
      {R"({"k":2,"k":1,"j":0})", R"({"k":2,"k":1,"j":0})", R"({"j":0,"k":2,"k":1})"},  // equal names keep their order
      {R"([18446744073709551615,-9223372036854775808,0,-0,1.5,1e300,2E-3])",
       "[18446744073709551615,-9223372036854775808,0,0,1.5,1e+300,0.002]", ""},
      {R"("a\u0001\"\\\/\u00e9\ud83d\ude00")", "\"a\\u0001\\\"\\\\/\xc3\xa9\xf0\x9f\x98\x80\"", ""},
      {"{}", "{}", "{}"},
      {"[]", "[]", "[]"},
      {"null", "null", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite(c.in), c.document) << c.in;
    // An empty sorted column marks a case checked in document order only.
    if (!c.sorted.empty()) {
      EXPECT_EQ(rewrite(c.in, json::KeyOrder::sorted), c.sorted) << c.in;
    }
  }
}

// 200,000 nested arrays must come back identical, as must 100 nested objects.
TEST(JsonValue, DeepNestingNeedsNoStack) {
  const std::size_t depth = 200'000;
  const std::string text = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(rewrite(text), text);
  std::string objects;
  for (std::size_t i = 0; i < 100; ++i) objects += "{\"a\":";
  objects += "1" + std::string(100, '}');
  EXPECT_EQ(rewrite(objects), objects);
}

}  // namespace
