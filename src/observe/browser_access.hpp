// Whether the tracker may read a browser's page address: named by the
// observer's sample, and kept per browser by the engine above it.
#pragma once

#include <cstdint>
#include <string_view>

enum class BrowserAccess : std::uint8_t { granted = 0, not_asked = 1, denied = 2, unsupported = 3 };

// The text the page sees.
constexpr std::string_view browser_access_text(BrowserAccess access) {
  switch (access) {
    case BrowserAccess::granted: return "granted";
    case BrowserAccess::not_asked: return "not-asked";
    case BrowserAccess::denied: return "denied";
    case BrowserAccess::unsupported: return "unsupported";
  }
  return "unsupported";
}
