// Generated and mutated addresses: whenever a text reads as a URL, its
// serialisation reads back as the same URL and serialises to the same text.
// The generator is seeded with a constant, so a failure repeats.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "url/cases.hpp"
#include "url/url.hpp"

namespace {

using namespace std::string_view_literals;

// Pieces that steer the parser: separators, escapes of separators and of
// escapes, dot segments, drive letters, number forms, brackets, non-ASCII and
// ill-formed UTF-8, controls and NUL.
const std::string_view kPieces[] = {
    "/",          "//",      "\\",     ":",      "@",      "?",       "#",         "[",      "]",       "%",
    ".",          "..",      "-",      " ",      "|",      "^",       "`",         "{",      "'",       "\"",
    "<",          "a",       "Z",      "0",      "9",      "x",       "0x",        "08",     "255",     "256",
    "4294967296", "%2e",     "%2E",    "%25",    "%41",    "%31",     "%3A",       "%40",    "%2F",     "%5B",
    "%00",        "%C3",     "%C3%BC", "%zz",    "C:",     "C|",      "localhost", "xn--",   "xn--nda", "::",
    "::1",        "1.2.3.4", "ffff:",  "\u00f6", "\u00df", "\u3002",  "\u00ad",    "\u200d", "+",       "\uff10",
    "\u0627",     "\xC3",    "\xFF",   "\t",     "\n",     "\x01",    "\x7F",      "\0"sv,   "http:",   "https://",
    "file:",      "file://", "ws:",    "a:",     "a://",   "mailto:", "?x",        "#y",
};

const std::string_view kSeeds[] = {
    "http://a%2541/",
    "https://%31/",
    "a://2%36",
    "ws:%%444",
    "file:hh",
    "http://u:p@Example.COM:80/a/../b/./c?q=1#f",
    "https://[::1]:8080/x",
    "file:///C:/a/../..",
    "file://localhost/etc",
    "file:c:\\x\\..",
    "a:b ?x#y",
    "web+demo:/.//x/",
    "ssh://git@host:22/a b",
    "http://0x7f.1/",
    "http://1.2.3.4.",
    "https://m\u00fcnchen.de/K\u00f6ln",
    "http://a.b/%2e%2E/x",
    "http://[::ffff:1.2.3.4]/",
    "file://C|/x",
    "ftp://a:21/",
    "a://[::1]:1/",
    "http://a@b@c/",
};

class Generator {
 public:
  std::string next() {
    std::string s;
    if (pick(4) == 0) {
      // Built from pieces alone.
      for (std::size_t n = 1 + pick(12); n > 0; --n) s += piece();
      return s;
    }
    const auto& cases = url_cases::kCases;
    const std::size_t seed_count = std::size(kSeeds) + std::size(cases);
    const std::size_t k = pick(seed_count);
    s = k < std::size(kSeeds) ? std::string(kSeeds[k]) : std::string(cases[k - std::size(kSeeds)].input);
    for (std::size_t n = 1 + pick(4); n > 0; --n) mutate(s);
    return s;
  }

 private:
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  std::string_view piece() { return kPieces[pick(std::size(kPieces))]; }

  void mutate(std::string& s) {
    const std::size_t at = pick(s.size() + 1);
    switch (pick(4)) {
      case 0: s.insert(at, piece()); break;
      case 1:
        if (at < s.size()) s.erase(at, 1 + pick(3));
        break;
      case 2:
        if (at < s.size()) s.replace(at, 1, piece());
        break;
      default: {  // a slice of the text repeated where it stands
        const std::size_t len = pick(s.size() - at + 1);
        s.insert(at, s.substr(at, len));
      }
    }
  }

  std::mt19937 rng_{20261217};
};

TEST(UrlRoundtrip, SerialisationIsAFixedPoint) {
  Generator gen;
  std::size_t parsed = 0;
  constexpr std::size_t kInputs = 6000;
  for (std::size_t i = 0; i < kInputs; ++i) {
    const std::string input = gen.next();
    const auto u = url::parse(input);
    if (!u) continue;
    ++parsed;
    EXPECT_EQ(input.find('\0'), std::string::npos) << "a text with a NUL read as a URL";
    const std::string text = u->text();
    for (const char c : text)
      ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << "serialisation of " << testing::PrintToString(input) << ": " << text;
    const auto again = url::parse(text);
    ASSERT_TRUE(again) << testing::PrintToString(input) << " was written as " << text << ", which does not read";
    EXPECT_EQ(again->text(), text) << testing::PrintToString(input);
    const auto parts = [](const url::Url& x) {
      return std::tuple(x.scheme, x.host, x.has_host, x.port, x.path, x.query, x.fragment);
    };
    EXPECT_EQ(parts(*again), parts(*u)) << testing::PrintToString(input);
  }
  // The generator must keep producing addresses, or the property says nothing.
  EXPECT_GT(parsed, kInputs / 3);
}

}  // namespace
