/*
 * Tests parse_version, precedence and total_order for the updater's semantic versions. Parsing
 * takes the whole text or fails: no leading zeros, no empty identifiers, no surrounding spaces,
 * and numbers up to the largest 64-bit unsigned value. Parsed versions keep their pre-release and
 * build identifiers as lists. Precedence compares the three numbers and then the pre-release
 * identifiers and ignores build metadata. total_order also compares build metadata, so versions
 * that differ only there are still ordered.
 */
#include <gtest/gtest.h>

#include "updater/semver.hpp"

namespace {

using updater::parse_version;

TEST(Semver, ReadsTheWholeTextOrNothing) {
  const char* valid[] = {"0.0.0",
                         "2.3.0",
                         "10.20.30",
                         "1.0.0-alpha",
                         "1.0.0-alpha.1",
                         "1.0.0-0.3.7",
                         "1.0.0-x.7.z.92",
                         "1.0.0-x-y-z.--",
                         "1.0.0+20130313144700",
                         "1.0.0-beta+exp.sha.5114f85",
                         "1.0.0+21AF26D3----117B344092BD",
                         "1.0.0+001",
                         "18446744073709551615.0.0"};
  for (const char* t : valid) EXPECT_TRUE(parse_version(t)) << t;
  // 18446744073709551615 is the largest 64-bit unsigned value; the invalid list has one more,
  // which overflows and is refused. A leading zero is refused in numbers and in numeric
  // pre-release identifiers, but "+001" is valid build metadata.
  const char* invalid[] = {"",
                           "1",
                           "1.2",
                           "1.2.3.4",
                           "v1.2.3",
                           " 1.2.3",
                           "1.2.3 ",
                           "01.2.3",
                           "1.02.3",
                           "1.2.03",
                           "1.2.3-",
                           "1.2.3-01",
                           "1.2.3-a..b",
                           "1.2.3-a_b",
                           "1.2.3+",
                           "1.2.3+a..b",
                           "1.2.3+a+b",
                           "-1.2.3",
                           "1.2.-3",
                           "18446744073709551616.0.0",
                           "1.2.3-beta.1\n",
                           "a.b.c"};
  for (const char* t : invalid) EXPECT_FALSE(parse_version(t)) << t;
}

TEST(Semver, KeepsItsParts) {
  const auto v = parse_version("2.4.0-beta.11+build.7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 2u);
  EXPECT_EQ(v->minor, 4u);
  EXPECT_EQ(v->patch, 0u);
  EXPECT_EQ(v->pre, (std::vector<std::string>{"beta", "11"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "7"}));
  EXPECT_TRUE(v->is_prerelease());
  // "+beta" is build metadata, so the version is no pre-release.
  EXPECT_FALSE(parse_version("2.4.0+beta")->is_prerelease());
}

TEST(Semver, PrecedenceFollowsTheRules) {
  // Each is strictly lower than the next.
  const char* ascending[] = {
      "1.0.0-0",    "1.0.0-1",      "1.0.0-2",       "1.0.0-10",   "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0",       "1.0.1",         "1.1.0",
      "1.10.0",     "2.0.0-Z",      "2.0.0-a",       "2.0.0",      "10.0.0"};
  // Each adjacent pair is checked both ways.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto a = parse_version(ascending[i]);
    const auto b = parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[i + 1];
    EXPECT_TRUE(updater::precedence(*a, *b) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(updater::precedence(*b, *a) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(Semver, BuildMetadataPlaysNoPartInPrecedenceButBreaksTiesInTheTotalOrder) {
  struct Case {
    const char* a;
    const char* b;
    int precedence;
    int total;
  };
  const Case cases[] = {
      {"1.0.0+a", "1.0.0+b", 0, -1},       {"1.0.0", "1.0.0+a", 0, -1},
      {"1.0.0+2", "1.0.0+10", 0, -1},    // numeric identifiers by value
      {"1.0.0+10", "1.0.0+010", 0, -1},  // then the shorter text
      {"1.0.0+9", "1.0.0+a", 0, -1},     // numeric below alphanumeric
      {"1.0.0-rc.1+z", "1.0.0+a", -1, -1}, {"2.4.0", "2.4.0", 0, 0},
  };
  // The comparisons return std::strong_ordering; this maps it to -1, 0 or 1 to match the table.
  const auto sign = [](std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; };
  for (const auto& c : cases) {
    const auto a = parse_version(c.a);
    const auto b = parse_version(c.b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(sign(updater::precedence(*a, *b)), c.precedence) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(updater::total_order(*a, *b)), c.total) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign of total_order.
    EXPECT_EQ(sign(updater::total_order(*b, *a)), -c.total) << c.b << " vs " << c.a;
  }
}

}  // namespace
