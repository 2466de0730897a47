/*
 * Prints to stderr and flushes, so the line survives the abort.
 */
#include "common/panic.hpp"

#include <cstdio>
#include <cstdlib>

[[noreturn]] void panic(std::string_view message) {
  std::fprintf(stderr, "vemlo: panic: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}
