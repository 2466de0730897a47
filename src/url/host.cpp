/*
 * Parses and normalizes a URL host. Bracketed input is read as an IPv6 address and written back in
 * its shortest form. For non-special URLs the host is only checked for forbidden characters and
 * escaped. For special ones it is percent-decoded, checked as UTF-8 and passed through
 * domain_to_ascii; when its last label reads as a number, it must then be an IPv4 address and is
 * written as four decimal parts.
 */
#include "url/host.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "text/unicode.hpp"
#include "url/percent.hpp"
#include "url/url.hpp"

namespace url {

namespace {

// Characters that no host may hold; a domain may hold none of the controls
// and no "%" either, checked after its escapes are decoded.
constexpr std::string_view kForbiddenHost{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool forbidden_host_char(char c) { return kForbiddenHost.find(c) != std::string_view::npos; }

int digit_value(char c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
    v = (c | 0x20) - 'a' + 10;
  // Setting bit 0x20 folds 'A' to 'F' into lower case; digits outside the radix give -1, so '8' in
  // octal and 'a' in decimal are both refused.
  return v < radix ? v : -1;
}

// One part of an IPv4 address: decimal, "0x" hexadecimal or "0" octal.
// Values past 2^32 are held at 2^32, which fails every range check.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // A "0x" prefix means hexadecimal and a leading "0" alone means octal, so "010" is 8 and "0x10"
  // is 16, while "0" itself stays decimal zero.
  if (s.size() >= 2 && s[0] == '0' && (s[1] | 0x20) == 'x') {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t n = 0;
  for (const char c : s) {
    const int d = digit_value(c, radix);
    if (d < 0) return std::nullopt;
    n = std::min<std::uint64_t>(n * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d), 1ull << 32);
  }
  return n;
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t dot = s.find('.', from);
    parts.push_back(s.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
    if (dot == std::string_view::npos) return parts;
    from = dot + 1;
  }
}

// Whether a domain's last label (a trailing dot aside) reads as a number, in
// which case the whole host must be an IPv4 address.
bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  // A trailing dot gives an empty last part, which is dropped; an empty domain or a lone "." is
  // never numeric.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // An all-decimal label counts even when it is too large for an address part, so such a host is
  // then refused by ipv4_host instead of staying a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> ipv4_host(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto p : parts) {
    const auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  // Every part but the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last part fills all remaining bytes: with one part it may reach 2^32 - 1, with two parts
  // 2^24 - 1, with four only 255.
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out += '.';
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

using Ipv6 = std::array<std::uint16_t, 8>;

// Reads up to eight 16-bit pieces; compress records the piece index where "::" stood, and the
// pieces read after it are moved to the end of the array once the text ends.
std::optional<Ipv6> ipv6_address(std::string_view s) {
  Ipv6 a{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // A leading colon must begin "::"; a lone ":" at the start is refused.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (p < s.size()) {
    if (piece == 8) return std::nullopt;
    if (s[p] == ':') {
      // A colon at the start of a piece means "::", and a second one is refused.
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits make a piece; a fifth digit ends the loop and is then refused as an
    // unexpected character.
    while (length < 4 && p < s.size() && digit_value(s[p], 16) >= 0) {
      value = value * 16 + static_cast<unsigned>(digit_value(s[p], 16));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last 32 bits.
      if (length == 0 || piece > 6) return std::nullopt;
      // Rewinds over the digits just read as hex so they are read again as a decimal number.
      p -= length;
      int numbers_seen = 0;
      while (p < s.size()) {
        if (numbers_seen > 0) {
          if (s[p] != '.' || numbers_seen >= 4) return std::nullopt;
          ++p;
        }
        if (!is_digit(at(p))) return std::nullopt;
        std::optional<unsigned> part;
        while (is_digit(at(p))) {
          const unsigned d = static_cast<unsigned>(s[p] - '0');
          // A part that already read 0 may take no further digit, so "01" is refused while "0"
          // alone is accepted.
          if (part == 0u) return std::nullopt;  // no leading zeros
          part = part ? *part * 10 + d : d;
          if (*part > 255) return std::nullopt;
          ++p;
        }
        // Two decimal parts fill one piece: 192 then 168 give 0xC0A8.
        a[piece] = static_cast<std::uint16_t>(a[piece] * 0x100 + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single trailing colon, as in "1:", is refused.
      if (p >= s.size()) return std::nullopt;
    } else if (p < s.size()) {
      return std::nullopt;
    }
    a[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end: for "1::2", the 2 goes from index 2 to index 7,
    // leaving zeros between.
    std::size_t swaps = piece - *compress;
    for (piece = 7; piece != 0 && swaps > 0; --piece, --swaps) std::swap(a[piece], a[*compress + swaps - 1]);
  } else if (piece != 8) {
    return std::nullopt;
  }
  return a;
}

// Lower-case hex pieces with the first longest run of two or more zero
// pieces written as "::".
std::string ipv6_text(const Ipv6& a) {
  // best stays 8, meaning no run, unless some run reaches two zeros, since only a run longer than
  // best_len replaces it; a later run of equal length never replaces an earlier one.
  std::size_t best = 8, best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best) {
      // At the start the run is written as "::" in full; elsewhere the previous piece's trailing
      // ':' supplies the first colon.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (a[i] >> shift) & 0xF;
      // Leading zero digits are dropped but the last digit always prints, so 0x00a0 becomes "a0"
      // and 0 becomes "0".
      if (d != 0 || started || shift == 0) {
        out += kHex[d];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out + "]";
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::nullopt;
    const auto a = ipv6_address(input.substr(1, input.size() - 2));
    if (!a) return std::nullopt;
    return ipv6_text(*a);
  }
  if (!special) {
    for (const char c : input)
      if (forbidden_host_char(c)) return std::nullopt;
    std::string out;
    // Only forbidden characters are refused here; the rest is kept as given, escaped by the C0
    // control set and never decoded.
    append_encoded(out, input, EncodeSet::c0_control);
    return out;
  }
  // Decoded once: an escape that decodes to another escape is a "%" in the
  // domain, which no domain may hold.
  const std::string domain = percent_decoded(input);
  // The decoded bytes must already be valid UTF-8: any text that valid_utf8 would change is
  // refused.
  if (unicode::valid_utf8(domain) != domain) return std::nullopt;
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  if (ends_in_number(*ascii)) return ipv4_host(*ascii);
  return ascii;
}

bool forbidden_domain_char(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Domains also refuse every byte up to space, DEL and "%"; bytes above 0x7F pass, since the cast
  // to unsigned keeps them out of the first test.
  return b <= 0x20 || b == 0x7F || c == '%' || forbidden_host_char(c);
}

}  // namespace url
