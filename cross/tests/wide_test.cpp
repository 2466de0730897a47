// UTF-8 to the system's UTF-16 and back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "win/wide.hpp"

namespace {

using win::narrow;
using win::narrow_strict;
using win::widen;
using win::widen_strict;

TEST(Utf16, PairedTextDecodesTheSameBothWays) {
  struct Case {
    std::wstring in;
    std::string out;
  };
  const Case cases[] = {
      {L"", ""},
      {L"plain", "plain"},
      {L"caf\u00e9 \u2014 \u20ac", "caf\u00e9 \u2014 \u20ac"},
      {L"\xD83D\xDE00 grin", "\U0001F600 grin"},           // a surrogate pair
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},  // a NUL inside is kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(narrow(c.in), c.out);
    EXPECT_EQ(narrow_strict(c.in), c.out);
    EXPECT_EQ(widen(c.out), c.in);
    EXPECT_EQ(widen_strict(c.out), c.in);
  }
}

TEST(Utf16, UnpairedSurrogatesAreReplacedOrRefused) {
  const std::string fffd = "\uFFFD";
  struct Case {
    std::wstring in;
    std::string lossy;
  };
  const Case cases[] = {
      {L"x\xD800", "x" + fffd},                      // high at the end
      {L"\xDC00x", fffd + "x"},                      // low alone
      {L"\xD800x", fffd + "x"},                      // high before a non-surrogate
      {L"\xDE00\xD83D", fffd + fffd},                // the pair reversed
      {L"\xD83D\xD83D\xDE00", fffd + "\U0001F600"},  // a high, then a good pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(narrow(c.in), c.lossy);
    EXPECT_EQ(narrow_strict(c.in), std::nullopt);
  }
}

TEST(Utf8, IllFormedBytesAreReplacedOrRefused) {
  struct Case {
    std::string in;
    std::wstring lossy;
  };
  const Case cases[] = {
      {"a\xFF", L"a\uFFFD"},  // a byte no UTF-8 text holds
      {"\xC3", L"\uFFFD"},    // a sequence cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(widen(c.in), c.lossy);
    EXPECT_EQ(widen_strict(c.in), std::nullopt);
  }
  // An encoded surrogate is no character: a name holding one never reaches the system.
  EXPECT_EQ(widen_strict("\xED\xA0\x80"), std::nullopt);
}

}  // namespace
