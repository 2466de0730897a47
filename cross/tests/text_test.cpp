// Decoding the system's UTF-16 text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "observe/windows.hpp"

namespace {

using observe::windows::from_utf16;
using observe::windows::from_utf16_strict;

TEST(Utf16, PairedTextDecodesTheSameBothWays) {
  struct Case {
    std::wstring in;
    std::string out;
  };
  const Case cases[] = {
      {L"", ""},
      {L"plain", "plain"},
      {L"caf\u00e9 \u2014 \u20ac", "caf\u00e9 \u2014 \u20ac"},
      {L"\xD83D\xDE00 grin", "\U0001F600 grin"},  // a surrogate pair
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},  // a NUL inside is kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_utf16(c.in), c.out);
    EXPECT_EQ(from_utf16_strict(c.in), c.out);
  }
}

TEST(Utf16, UnpairedSurrogatesAreReplacedOrRefused) {
  const std::string fffd = "\uFFFD";
  struct Case {
    std::wstring in;
    std::string lossy;
  };
  const Case cases[] = {
      {L"x\xD800", "x" + fffd},                     // high at the end
      {L"\xDC00x", fffd + "x"},                     // low alone
      {L"\xD800x", fffd + "x"},                     // high before a non-surrogate
      {L"\xDE00\xD83D", fffd + fffd},               // the pair reversed
      {L"\xD83D\xD83D\xDE00", fffd + "\U0001F600"},  // a high, then a good pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_utf16(c.in), c.lossy);
    EXPECT_EQ(from_utf16_strict(c.in), std::nullopt);
  }
}

}  // namespace
