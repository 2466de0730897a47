// What a test needs from the machine that scripts/setup installs (Xvfb, a
// session bus, node, a tmpfs it may mount). Run by hand without it, such a
// test skips and says what is missing; under the test command
// (VEMLO_TESTS_STRICT=1) the same absence fails it, so a missing install step
// cannot pass unseen as a row of skips.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace support {

inline bool strict_tests() {
  const char* value = std::getenv("VEMLO_TESTS_STRICT");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace support

// Returns from the test (or its SetUp) with `what` as the reason: a skip, or a
// failure under the test command.
#define VEMLO_NEEDS(what)                                               \
  do {                                                                  \
    if (::support::strict_tests()) GTEST_FAIL() << "missing: " << what; \
    GTEST_SKIP() << what;                                               \
  } while (false)
