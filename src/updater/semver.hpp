// Semantic versions 2.0.0: the text form and its order.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // dot-separated pre-release identifiers; empty for a release
  std::vector<std::string> build;  // build metadata identifiers

  bool is_prerelease() const { return !pre.empty(); }
};

// None unless the whole text is a version: no "v" prefix, no white space, no
// leading zeros in numeric identifiers, numbers that fit 64 bits.
[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

// Precedence: major, minor, patch, then pre-release (a release ranks above
// its pre-releases; numeric identifiers by value and below alphanumeric ones,
// alphanumeric ones in ASCII order, a longer list above its own prefix).
// Build metadata plays no part, so 1.0.0+a and 1.0.0+b are equal.
[[nodiscard]] std::strong_ordering precedence(const Version& a, const Version& b);

// Precedence first, then build metadata by the same identifier rules, so that
// two different texts are never equal; used where one of two offers must win.
[[nodiscard]] std::strong_ordering total_order(const Version& a, const Version& b);

}  // namespace updater
