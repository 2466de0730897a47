// Addresses written the way a standard URL serialiser writes them. The
// expected texts are what the WHATWG URL standard gives for the same input.
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/cases.hpp"

namespace {

std::optional<std::string> normalized(std::string_view text) {
  const auto u = url::parse(text);
  return u ? std::optional(u->text()) : std::nullopt;
}

TEST(Url, SerialisedLikeAStandardParser) {
  for (const auto& c : url_cases::kCases) EXPECT_EQ(normalized(c.input), c.expected) << c.input;
}

TEST(Url, SerialisationReadsBackAsItself) {
  for (const auto& c : url_cases::kCases) {
    if (!c.expected) continue;
    EXPECT_EQ(normalized(*c.expected), c.expected) << c.input;
  }
}

TEST(Url, PartsOfTheRecord) {
  const auto u = url::parse("HTTP://Example.com:8080/a/b?q#f");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "http");
  EXPECT_EQ(u->host, "example.com");
  EXPECT_TRUE(u->has_host);
  EXPECT_EQ(u->port, "8080");
  EXPECT_EQ(u->path, "/a/b");
  EXPECT_EQ(u->query, "q");
  EXPECT_EQ(u->fragment, "f");

  const auto file = url::parse("file:///tmp/x");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->has_host);
  EXPECT_EQ(file->host, "");

  const auto opaque = url::parse("mailto:a@b");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->has_host);
  EXPECT_EQ(opaque->path, "a@b");
  EXPECT_FALSE(opaque->query);
}

TEST(Url, SchemeAsTheParserReadsIt) {
  EXPECT_TRUE(url::has_scheme("https://a/"));
  EXPECT_TRUE(url::has_scheme("  ht\ttps:x"));
  EXPECT_TRUE(url::has_scheme("localhost:3000"));
  EXPECT_FALSE(url::has_scheme("example.com/x"));
  EXPECT_FALSE(url::has_scheme("1http://a/"));
  EXPECT_FALSE(url::has_scheme("http"));
}

TEST(Url, InternationalDomainNames) {
  EXPECT_EQ(url::domain_to_ascii("B\u00dcCHER.example"), "xn--bcher-kva.example");
  EXPECT_EQ(url::domain_to_ascii("Plain.Example"), "plain.example");
  EXPECT_EQ(url::domain_to_ascii("a..b."), "a..b.");
  // ASCII labels are taken as they are, whatever DNS would say of them.
  EXPECT_EQ(url::domain_to_ascii("-a.b--c.\u00f6"), "-a.b--c.xn--nda");
  EXPECT_FALSE(url::domain_to_ascii("a\u200d\u00e9.example"));  // a joiner where none may stand
  EXPECT_FALSE(url::domain_to_ascii(""));
  EXPECT_FALSE(url::domain_to_ascii("a%b"));
  EXPECT_FALSE(url::domain_to_ascii(std::string_view("\u00f6\0x", 4)));
  EXPECT_FALSE(url::domain_to_ascii("\uFF03.example"));  // a full-width "#" maps to "#"
}

}  // namespace
