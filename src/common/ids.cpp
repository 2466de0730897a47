/*
 * Makes random version 4 UUIDs from libsodium's random bytes, initialising the library once on
 * first use.
 */
#include "common/ids.hpp"

#include <sodium.h>

#include "common/panic.hpp"

namespace ids {

std::string new_uuid() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) panic("the random source is unavailable");
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  // Fixes the version nibble to 4 and the top variant bits to 10.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(hex[b[i] >> 4]);
    s.push_back(hex[b[i] & 0xf]);
  }
  return s;
}

}  // namespace ids
