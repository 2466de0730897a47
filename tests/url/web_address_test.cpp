// The one rule every opener asks before an address leaves the program.
#include "url/web_address.hpp"

#include <gtest/gtest.h>

namespace {

using url::SchemeCase;

TEST(WebAddress, OnlyHttpAndHttpsWithTheirSlashes) {
  struct Case {
    const char* address;
    bool lower;  // with SchemeCase::lower
    bool any;    // with SchemeCase::any
  } cases[] = {
      {"https://vemlo.example/app/today?day=2026-12-17", true, true},
      {"http://127.0.0.1:8080/x", true, true},
      {"https://", true, true},
      {"HTTPS://vemlo.example/", false, true},
      {"Http://vemlo.example/", false, true},
      {"hTtP://127.0.0.1:8080", false, true},
      {"HTTPS://VEMLO.APP", false, true},
      {"https:vemlo.example", false, false},
      {"https:/vemlo.example", false, false},
      {"https:", false, false},
      {"httpx://vemlo.example/", false, false},
      {"httpss://vemlo.example/", false, false},
      {"HTTPSS://vemlo.example/", false, false},
      {"ftp://vemlo.example/", false, false},
      {"file:///etc/passwd", false, false},
      {"FILE:///etc/passwd", false, false},
      {"file:///C:/Windows/System32/calc.exe", false, false},
      {"C:\\Windows\\System32\\calc.exe", false, false},
      {"calc.exe", false, false},
      {"javascript:alert(1)", false, false},
      {"mailto:a@b.test", false, false},
      {"ms-settings:privacy", false, false},
      {"vemlo.example", false, false},
      {" https://vemlo.example/", false, false},
      {"http", false, false},
      {"", false, false},
  };
  // Both calls run for every row, and the address printed on failure tells which row broke.
  for (const auto& c : cases) {
    EXPECT_EQ(url::is_web_address(c.address, SchemeCase::lower), c.lower) << c.address;
    EXPECT_EQ(url::is_web_address(c.address, SchemeCase::any), c.any) << c.address;
  }
}

}  // namespace
