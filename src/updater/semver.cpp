/*
 * Parses semantic version text from the outside in: build metadata after the first "+" is split
 * off, then pre-release identifiers after the first "-" of the rest, leaving exactly three numeric
 * parts. Comparison goes by major, minor and patch, then pre-release identifiers; total_order adds
 * build identifiers as a final tie-break.
 */
#include "updater/semver.hpp"

#include <algorithm>

namespace updater {

namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    // Hyphens are allowed inside identifiers, which is why only the first "-" splits off the
    // pre-release part: "1.0.0-rc-1" has the single identifier "rc-1".
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric identifier: digits only, no leading zero unless it is "0".
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Stops before n * 10 + d would pass UINT64_MAX, so "18446744073709551615" parses but
    // "18446744073709551616" yields none.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  while (true) {
    const auto at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// Identifiers in order; numeric ones (digits only) compare by value, with the
// shorter text first when the values tie (build metadata may have leading zeros).
std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool an = is_digits(a[i]);
    const bool bn = is_digits(b[i]);
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    if (an) {
      // Leading zeros are skipped for the value but one digit always stays, so "000" becomes "0";
      // equal-length digit strings then compare as text in numeric order.
      const auto as = a[i].substr(std::min(a[i].find_first_not_of('0'), a[i].size() - 1));
      const auto bs = b[i].substr(std::min(b[i].find_first_not_of('0'), b[i].size() - 1));
      if (auto c = as.size() <=> bs.size(); c != 0) return c;
      if (auto c = as <=> bs; c != 0) return c;
      // Equal values that differ only in leading zeros, as build metadata may have, are ordered by
      // length: "01" ranks above "1".
      if (auto c = a[i].size() <=> b[i].size(); c != 0) return c;
    } else if (auto c = a[i] <=> b[i]; c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal the longer list ranks higher, so 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return a.size() <=> b.size();
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  std::string_view core = text;
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    for (auto id : split(core.substr(plus + 1), '.')) {
      if (!is_identifier(id)) return std::nullopt;
      v.build.emplace_back(id);
    }
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    for (auto id : split(core.substr(dash + 1), '.')) {
      // Numeric pre-release identifiers must also have no leading zero and fit 64 bits; build
      // identifiers are checked only for their characters.
      if (!is_identifier(id) || (is_digits(id) && !parse_number(id))) return std::nullopt;
      v.pre.emplace_back(id);
    }
    core = core.substr(0, dash);
  }
  const auto parts = split(core, '.');
  if (parts.size() != 3) return std::nullopt;
  const auto major = parse_number(parts[0]);
  const auto minor = parse_number(parts[1]);
  const auto patch = parse_number(parts[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::strong_ordering precedence(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A version without pre-release ranks above the same numbers with one: 1.0.0 is above
  // 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  return compare_identifiers(a.pre, b.pre);
}

std::strong_ordering total_order(const Version& a, const Version& b) {
  if (auto c = precedence(a, b); c != 0) return c;
  return compare_identifiers(a.build, b.build);
}

}  // namespace updater
