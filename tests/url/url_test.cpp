// Addresses written the way a standard URL serialiser writes them. The
// expected texts are what browsers give for the same input.
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Url, SerialisedLikeAStandardParser) {
  struct Case {
    const char* input;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // International names and text, as address bars show them.
      {"https://de.wikipedia.org/wiki/K\u00f6ln", "https://de.wikipedia.org/wiki/K%C3%B6ln"},
      {"https://m\u00fcnchen.de/", "https://xn--mnchen-3ya.de/"},
      {"https://M\u00dcNCHEN.de/a b?x y#z w", "https://xn--mnchen-3ya.de/a%20b?x%20y#z%20w"},
      {"https://stra\u00dfe.de/", "https://xn--strae-oqa.de/"},  // not folded to "ss"
      {"https://xn--mnchen-3ya.de/", "https://xn--mnchen-3ya.de/"},
      // Each part has its own set of characters to encode; escapes stay.
      {"https://example.com/{x}\"<>`|", "https://example.com/%7Bx%7D%22%3C%3E%60|"},
      {"https://example.com/?q=\"a\"<b>'c'`{}", "https://example.com/?q=%22a%22%3Cb%3E%27c%27`{}"},
      {"https://example.com/#f \"<>`{}'", "https://example.com/#f%20%22%3C%3E%60{}'"},
      {"https://example.com/%7e%zz", "https://example.com/%7e%zz"},
      // Bare "?" and "#" are kept.
      {"https://example.com/#", "https://example.com/#"},
      {"https://example.com/?", "https://example.com/?"},
      // Backslashes and missing or extra slashes in special URLs.
      {"https://example.com\\path\\x?a\\b", "https://example.com/path/x?a\\b"},
      {"https:example.com/x", "https://example.com/x"},
      {"https:///example.com/x", "https://example.com/x"},
      // Scheme and host lower-cased, default ports, dot segments, credentials.
      {"HTTPS://User:Pw@EXAMPLE.COM:443/a/../b/./c", "https://example.com/b/c"},
      {"http://example.com:80", "http://example.com/"},
      {"https://example.com:8443/x", "https://example.com:8443/x"},
      {"https://[::1]:8080/x", "https://[::1]:8080/x"},
      {"ws://Example.com:80/", "ws://example.com/"},
      {"ftp://EXAMPLE.com:21/f", "ftp://example.com/f"},
      {"https://ex_ample.com/", "https://ex_ample.com/"},
      // Surrounding spaces and controls go; tabs and line breaks go anywhere.
      {"  https://example.com/ \n", "https://example.com/"},
      {"https://exam\tple.com/a\nb", "https://example.com/ab"},
      // Other schemes keep the host's case and encode their paths too.
      {"ssh://Git@GitHub.com/a b", "ssh://GitHub.com/a%20b"},
      {"ssh://git@host:22/\u00f6", "ssh://host:22/%C3%B6"},
      // Not absolute, or no host where one is needed.
      {"example.com/x", std::nullopt},
      {"https://", std::nullopt},
      {"https://exa mple.com/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = url::parse(c.input);
    EXPECT_EQ(got ? std::optional(got->text()) : std::nullopt, c.expected) << c.input;
  }
}

TEST(Url, InternationalDomainNames) {
  EXPECT_EQ(url::domain_to_ascii("B\u00dcCHER.example"), "xn--bcher-kva.example");
  EXPECT_EQ(url::domain_to_ascii("Plain.Example"), "plain.example");
  EXPECT_FALSE(url::domain_to_ascii("a\u200d\u00e9.example"));  // a joiner where none may stand
}

}  // namespace
