#include "text/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string in;
  std::string want;
};

TEST(ToLower, FullUnicodeMapping) {
  const Case cases[] = {
      {"", ""},
      {"Setup.EXE", "setup.exe"},
      {"ÄÖÜ", "äöü"},
      {"ÉDITEUR.EXE", "éditeur.exe"},
      {"ΑΒΓ", "αβγ"},
      {"Привет", "привет"},
      {"ǅ", "ǆ"},        // title-case digraph
      {"Ω", "ω"},        // ohm sign
      {"K", "k"},        // kelvin sign
      {"İ", "i\u0307"},  // one character becomes two
      {"ẞ", "ß"},        // capital sharp s
      {"ß", "ß"},        // lower-casing never expands a lower-case letter
      {"𐐀", "𐐨"},        // outside the basic plane
      {"日本語", "日本語"},
      {"a\xff"
       "b",
       "a\uFFFD"
       "b"},  // ill-formed bytes
  };
  for (const auto& c : cases) EXPECT_EQ(unicode::to_lower(c.in), c.want) << c.in;
}

TEST(ToLower, SigmaTakesItsFinalFormAtTheEndOfAWord) {
  const Case cases[] = {
      {"Σ", "σ"},  // no letter before it
      {"ΟΔΟΣ", "οδος"}, {"ΟΔΟΣ ΟΔΟΣ", "οδος οδος"},
      {"ΣΑ", "σα"},     {"ΑΣΑ", "ασα"},  // inside a word
      {"ΑΣ'", "ας'"},                    // an apostrophe after it is ignored...
      {"Α'Σ", "α'ς"},                    // ...and before it too
      {"ΑΣ'Α", "ασ'α"}, {"1Σ", "1σ"},    // a digit is not a cased letter
  };
  for (const auto& c : cases) EXPECT_EQ(unicode::to_lower(c.in), c.want) << c.in;
}

TEST(ValidUtf8, ReplacesEachMaximalIllFormedRun) {
  const Case cases[] = {
      {"plain", "plain"},
      {"é✓𝄞", "é✓𝄞"},
      {"\x80", "\uFFFD"},
      {"a\xC3", "a\uFFFD"},  // cut short at the end
      {"\xE2\x9C"
       "x",
       "\uFFFD"
       "x"},                                             // a well-formed prefix is one unit
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong form
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xF0\x9F\x98", "\uFFFD"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode::valid_utf8(c.in), c.want) << c.in;
}

TEST(WhiteSpace, UnicodeWhiteSpaceOnly) {
  for (char32_t c : {U'\t', U'\n', U'\r', U' ', U'\u00A0', U'\u2003', U'\u3000', U'\u2028', U'\u0085'}) {
    EXPECT_TRUE(unicode::is_white_space(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U'a', U'\u200B', U'\u180E', U'\uFEFF', U'_'}) {
    EXPECT_FALSE(unicode::is_white_space(c)) << static_cast<unsigned>(c);
  }
}

}  // namespace
