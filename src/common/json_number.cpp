#include "common/json_number.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "common/json.hpp"

namespace json::number {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits from i; false when there is none.
bool digits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && digit(text[i])) ++i;
  return i > start;
}

// Whether a number that no double can hold lies beyond the largest double
// rather than below the smallest. Out-of-range values sit hundreds of decimal
// places away from 1, so the place of the first significant digit decides.
bool beyond_largest(std::string_view text) {
  std::size_t i = text.front() == '-' ? 1 : 0;
  const std::size_t int_start = i;
  while (i < text.size() && digit(text[i])) ++i;
  const std::size_t int_end = i;
  std::size_t frac_start = i, frac_end = i;
  if (i < text.size() && text[i] == '.') {
    frac_start = ++i;
    while (i < text.size() && digit(text[i])) ++i;
    frac_end = i;
  }
  // The power of ten of the first digit that is not zero.
  std::int64_t lead = 0;
  const std::size_t first = text.substr(int_start, int_end - int_start).find_first_not_of('0');
  if (first != std::string_view::npos) {
    lead = static_cast<std::int64_t>(int_end - int_start - first) - 1;
  } else {
    const std::size_t f = text.substr(frac_start, frac_end - frac_start).find_first_not_of('0');
    if (f == std::string_view::npos) return false;  // zero: never out of range
    lead = -static_cast<std::int64_t>(f) - 1;
  }
  // The exponent saturates: past a trillion its size no longer matters.
  constexpr std::int64_t kCap = 1'000'000'000'000;
  std::int64_t exponent = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && digit(text[i]); ++i) exponent = std::min(kCap, exponent * 10 + (text[i] - '0'));
  }
  return lead + (negative ? -exponent : exponent) > 0;
}

bool put_integer(rapidjson::Document& doc, bool minus, std::uint64_t magnitude) {
  constexpr std::uint64_t kInt32Limit = std::uint64_t{1} << 31;
  constexpr std::uint64_t kInt64Limit = std::uint64_t{1} << 63;
  if (!minus) {
    if (magnitude <= std::numeric_limits<std::uint32_t>::max()) return doc.Uint(static_cast<unsigned>(magnitude));
    return doc.Uint64(magnitude);
  }
  if (magnitude <= kInt32Limit) return doc.Int(static_cast<int>(-static_cast<std::int64_t>(magnitude)));
  if (magnitude == kInt64Limit) return doc.Int64(std::numeric_limits<std::int64_t>::min());
  return doc.Int64(-static_cast<std::int64_t>(magnitude));
}

}  // namespace

bool is_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits(text, i)) {
    return false;
  }
  if (i < text.size() && text[i] == '.' && !digits(text, ++i)) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits(text, i)) return false;
  }
  return i == text.size();
}

bool put(rapidjson::Document& doc, std::string_view text) {
  if (text.empty()) return false;
  const bool minus = text.front() == '-';
  const char* const end = text.data() + text.size();
  if (std::ranges::none_of(text, [](char c) { return c == '.' || c == 'e' || c == 'E'; })) {
    std::uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + (minus ? 1 : 0), end, magnitude);
    if (ec == std::errc() && ptr == end && (!minus || magnitude <= std::uint64_t{1} << 63))
      return put_integer(doc, minus, magnitude);
  }
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc::result_out_of_range) {
    value = beyond_largest(text) || !minus ? 0.0 : -0.0;
  } else if (ec != std::errc() || ptr != end) {
    return false;
  }
  return doc.Double(value);
}

Masked mask(std::string_view text) {
  Masked out{std::string(text), {}};
  StringTracker strings;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!strings.outside(c) || (c != '-' && !digit(c))) continue;
    // None of these characters opens or closes a string, so the tracker
    // needs not see them.
    std::size_t end = i;
    while (end < text.size() && std::string_view("+-.eE0123456789").find(text[end]) != std::string_view::npos) ++end;
    const std::string_view run = text.substr(i, end - i);
    if (is_number(run)) {
      out.text.replace(i, run.size(), "0" + std::string(run.size() - 1, ' '));
      out.numbers.push_back(run);
    }
    i = end - 1;
  }
  return out;
}

}  // namespace json::number
