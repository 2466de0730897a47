#include "text/text.hpp"
#include "text/unicode.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Clip, CountsUtf16UnitsAndNeverExceedsTheLimit) {
  const std::string emoji = "\xf0\x9f\x98\x80";  // two UTF-16 units
  const std::string ell = "\xe2\x80\xa6";
  struct Case {
    std::string in;
    std::size_t limit;
    std::string out;
  } cases[] = {
      {"abcde", 5, "abcde"},
      {"abcdef", 5, "abcd" + ell},
      {"", 3, ""},
      {"\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9\xc3\xa9"},  // é is one unit, three bytes do not count
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9" + ell},
      {"ab" + emoji, 4, "ab" + emoji},
      {"ab" + emoji + "c", 4, "ab" + ell},  // the emoji would straddle the cut: limit - 2 kept
      {"a" + emoji + "cd", 4, "a" + emoji + ell},
  };
  for (const auto& c : cases) {
    const auto got = clip(c.in, c.limit);
    EXPECT_EQ(got, c.out) << c.in << " / " << c.limit;
    EXPECT_LE(text::utf16_len(got), c.limit);
  }
}

TEST(Text, NormalizeTrimAndAsciiCase) {
  EXPECT_EQ(text::normalize(" a\t\tb \xc2\xa0 c\n"), "a b c");
  EXPECT_EQ(text::normalize(" \t\xe3\x80\x80 "), std::nullopt);
  EXPECT_EQ(text::trim("\xe2\x80\x83 x y \n"), "x y");
  EXPECT_EQ(text::trim("  "), "");
  EXPECT_EQ(text::ascii_lower("Claude.EXE \xc3\x84"), "claude.exe \xc3\x84");
  EXPECT_TRUE(text::iequals_ascii("VEMLO.exe", "vemlo.EXE"));
  EXPECT_FALSE(text::iequals_ascii("vemlo", "vemlo.exe"));
}

TEST(Text, InvalidUtf8NeverBreaksTheRules) {
  const std::string bad = "a\xff\xc3(b\xed\xa0\x80";
  EXPECT_EQ(text::utf16_len(bad), 8u);  // each bad byte is one replacement character
  EXPECT_EQ(text::normalize(bad)->size() > 0, true);
  EXPECT_LE(text::utf16_len(clip(bad, 4)), 4u);
}

TEST(Text, LettersAndDigits) {
  for (char32_t c : {U'a', U'Z', U'7', U'\u00e9', U'\u0416', U'\u0660', U'\u4e2d'})
    EXPECT_TRUE(text::is_alnum(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'-', U' ', U'_', U'.', U'\u2014', U'\u00a0'})
    EXPECT_FALSE(text::is_alnum(c)) << static_cast<unsigned>(c);
}

}  // namespace
