// Numbers as the reader gives them: the exact integer or the correctly
// rounded double of any number text, long or short.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "common/json.hpp"
#include "common/json_value.hpp"

namespace {

using Expected = std::variant<std::int64_t, std::uint64_t, double>;

std::string zeros(std::size_t n) { return std::string(n, '0'); }

// What the reader made of one value, for messages.
std::string shown(const json::Value& v) {
  char buf[64];
  if (v.IsDouble()) {
    std::snprintf(buf, sizeof buf, "double %a (%.17g)", v.GetDouble(), v.GetDouble());
  } else if (v.IsInt64()) {
    std::snprintf(buf, sizeof buf, "i64 %lld", static_cast<long long>(v.GetInt64()));
  } else if (v.IsUint64()) {
    std::snprintf(buf, sizeof buf, "u64 %llu", static_cast<unsigned long long>(v.GetUint64()));
  } else {
    return "no number";
  }
  return buf;
}

bool matches(const json::Value& v, const Expected& want) {
  if (const auto* i = std::get_if<std::int64_t>(&want)) return v.IsInt64() && !v.IsDouble() && v.GetInt64() == *i;
  if (const auto* u = std::get_if<std::uint64_t>(&want))
    return v.IsUint64() && !v.IsInt64() && !v.IsDouble() && v.GetUint64() == *u;
  // Bit for bit, so that the sign of a zero counts.
  return v.IsDouble() &&
         std::bit_cast<std::uint64_t>(v.GetDouble()) == std::bit_cast<std::uint64_t>(std::get<double>(want));
}

TEST(JsonNumbers, EveryTextGetsItsExactOrCorrectlyRoundedValue) {
  // The largest double, written out as an integer: 309 digits.
  const std::string dbl_max_digits =
      "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715"
      "4045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845"
      "5133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";
  const struct Case {
    std::string text;
    Expected want;
  } cases[] = {
      // Long mantissas far below a double's range: the forms that once crashed.
      {"1.4444444444444444444444444444444444444444444e-350", 0.0},
      {"-1.4444444444444444444444444444444444444444444e-350", -0.0},
      {"0." + zeros(330) + std::string(40, '1'), 0.0},
      // ... and their neighbours that a double still holds.
      {"1.4444444444444444444444444444444444444444444e-300", 1.4444444444444444444444444444444444444444444e-300},
      {"0." + zeros(300) + std::string(40, '1'), 1.111111111111111111111111111111111111111e-301},
      {"0." + zeros(322) + "5", 5e-323},
      // Digits past a double's range with a value inside it.
      {"1" + zeros(400) + "e-700", 1e-300},
      {"1" + zeros(400) + "e-400", 1.0},
      {dbl_max_digits, DBL_MAX},
      {"0e99999999999999999999", 0.0},
      {"0.0e310", 0.0},
      {"-0." + zeros(400) + "e400", -0.0},
      // Values beyond a double's range read as zero, whatever their sign.
      {"1e400", 0.0},
      {"-1e400", 0.0},
      {"1" + zeros(400), 0.0},
      {"-1" + zeros(400), 0.0},
      {"10e308", 0.0},
      {"1e99999999999999999999", 0.0},
      {"1.7976931348623159e308", 0.0},
      {"1.7976931348623158e308", DBL_MAX},
      {"1.7976931348623157e308", DBL_MAX},
      // Too small even for a subnormal: a zero that keeps its sign.
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"1e-99999999999999999999", 0.0},
      {"2.4703282292062327e-324", 0.0},
      // Subnormals and the edge of the normal range.
      {"2.4703282292062328e-324", 4.9406564584124654e-324},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"1e-320", 1e-320},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"2.2250738585072014e-308", DBL_MIN},
      // Halfway cases around 2^53: ties go to even unless a digit far away breaks them.
      {"9007199254740993.0", 9007199254740992.0},
      {"9007199254740993e0", 9007199254740992.0},
      {"9007199254740995.0", 9007199254740996.0},
      {"9007199254740993." + zeros(600) + "1", 9007199254740994.0},
      {"3.14159265358979323846264338327950288419716939937510582097494459", 3.14159265358979323846264338327950288},
      {"0.1", 0.1},
      {"1E2", 100.0},
      {"1e+2", 100.0},
      {"-0.0", -0.0},
      {"-0e5", -0.0},
      // Integers stay exact within the 64-bit ranges and become doubles past them.
      {"9007199254740993", std::int64_t{9007199254740993}},
      {"0", std::int64_t{0}},
      {"-0", std::int64_t{0}},
      {"4294967295", std::int64_t{4294967295}},
      {"4294967296", std::int64_t{4294967296}},
      {"-2147483648", std::int64_t{-2147483648}},
      {"-2147483649", std::int64_t{-2147483649}},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::uint64_t{9223372036854775808u}},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", 18446744073709551616.0},
      {"-9223372036854775809", -9223372036854775808.0},
  };
  for (const auto& c : cases) {
    json::Document doc;
    const auto root = doc.parse("[" + c.text + "]");
    ASSERT_TRUE(root) << c.text << ": " << root.error().message;
    const json::Value& v = (**root)[0];
    EXPECT_TRUE(matches(v, c.want)) << c.text.substr(0, 80) << " read as " << shown(v);
  }
}

TEST(JsonNumbers, OnlyJsonNumbersAreNumbers) {
  const std::vector<std::string> texts = {"01",
                                          "-",
                                          "1.",
                                          ".5",
                                          "1e",
                                          "1e+",
                                          "+1",
                                          "0x10",
                                          "1.5.3",
                                          "--1",
                                          "1e5e5",
                                          "Infinity",
                                          "-" + zeros(2) + "1e400",
                                          "1" + zeros(400) + ".",
                                          "1" + zeros(400) + "e"};
  for (const auto& text : texts) {
    json::Document doc;
    EXPECT_FALSE(doc.parse("[" + text + "]").has_value()) << text;
    EXPECT_FALSE(doc.parse("[" + text + ",1e400]").has_value()) << text;
  }
}

// A number the parser refuses for its digits is read in its place; the
// numbers around it, and number-like text in strings, stay as they were.
TEST(JsonNumbers, ManyDigitsLeaveTheOtherValuesInPlace) {
  const std::string text = "{\"a\":1.5,\"1e400\":\"1e400 -2\",\"c\":1e400,\"d\":[-0.0,12,1" + zeros(400) +
                           "e-700,-7],\"e\":{\"f\":" + "0." + zeros(330) + "5e310},\"g\":18446744073709551615}";
  json::Document doc;
  const auto root = doc.parse(text);
  ASSERT_TRUE(root) << root.error().message;
  EXPECT_EQ(json::compact(**root),
            R"({"a":1.5,"1e400":"1e400 -2","c":0,"d":[-0,12,1e-300,-7],"e":{"f":5e-21},"g":18446744073709551615})");
  // Errors after such a number keep their offsets in the text.
  const auto bad = doc.parse("[1e400, 1.]");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("offset 10"), std::string::npos) << bad.error().message;
}

// Random long numbers against the C library's reading, an independent
// correctly rounding one; a double's overflow reads as zero here.
TEST(JsonNumbers, RandomLongNumbersAgreeWithTheCLibrary) {
  std::mt19937_64 random(20261217);
  const auto pick = [&](std::uint64_t lo, std::uint64_t hi) {
    return std::uniform_int_distribution<std::uint64_t>(lo, hi)(random);
  };
  const auto digits = [&](std::size_t n, bool leading) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += static_cast<char>('0' + (k == 0 && leading ? pick(1, 9) : pick(0, 9)));
    return s;
  };
  std::vector<std::string> numbers;
  for (int n = 0; n < 3000; ++n) {
    std::string s = pick(0, 1) ? "-" : "";
    const std::size_t int_len = pick(0, 19) == 0 ? pick(300, 420) : pick(0, 25);
    s += int_len == 0 ? "0" : digits(int_len, true);
    if (pick(0, 2) > 0 || int_len <= 20)
      s += "." + (pick(0, 3) == 0 ? zeros(pick(250, 340)) : "") + digits(pick(1, 60), false);
    if (pick(0, 3) > 0)
      s += std::string(pick(0, 1) ? "e" : "E") + (pick(0, 1) ? "-" : "") + std::to_string(pick(0, 760));
    numbers.push_back(std::move(s));
  }
  std::string text = "[";
  for (const auto& s : numbers) text += (text.size() > 1 ? "," : "") + s;
  text += "]";
  json::Document doc;
  const auto root = doc.parse(text);
  ASSERT_TRUE(root) << root.error().message;
  ASSERT_EQ((**root).Size(), numbers.size());
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    double want = std::strtod(numbers[k].c_str(), nullptr);
    if (std::isinf(want)) want = 0.0;
    EXPECT_TRUE(matches((**root)[static_cast<rapidjson::SizeType>(k)], want))
        << numbers[k] << " read as " << shown((**root)[static_cast<rapidjson::SizeType>(k)]);
  }
}

}  // namespace
