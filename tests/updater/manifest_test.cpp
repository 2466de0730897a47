/*
 * Tests read_manifest, which turns a release file's JSON text into a version, optional notes and
 * pub_date, and a map from platform name to url and signature. A full file is read with unknown
 * keys ignored, and optional fields that are missing or null come back empty. Each malformed input
 * is refused with a message whose prefix says either that the text is no JSON or which field, by
 * its dotted path, is wrong or missing.
 */
#include <gtest/gtest.h>

#include "updater/manifest.hpp"

namespace {

// The unknown `extra` key is accepted and ignored, and each platform key maps to its own entry.
TEST(Manifest, ReadsAFullReleaseFile) {
  const auto m = updater::read_manifest(R"({"version":"2.4.0","notes":"Faster.","pub_date":"2026-12-01T10:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://h/a","signature":"c2ln"},
                 "windows-x86_64":{"url":"https://h/b.exe","signature":"c2lnMg=="}},"extra":[1,2]})");
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->version, "2.4.0");
  EXPECT_EQ(m->notes, "Faster.");
  EXPECT_EQ(m->pub_date, "2026-12-01T10:00:00Z");
  ASSERT_EQ(m->platforms.size(), 2u);
  EXPECT_EQ(m->platforms.at("windows-x86_64").url, "https://h/b.exe");
  EXPECT_EQ(m->platforms.at("linux-x86_64").signature, "c2ln");
}

// A null `notes` and an absent `pub_date` both read as empty optionals; an empty `platforms`
// object is valid.
TEST(Manifest, NotesAndDateMayBeMissingOrNull) {
  const auto m = updater::read_manifest(R"({"version":"2.4.0","notes":null,"platforms":{}})");
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_FALSE(m->notes);
  EXPECT_FALSE(m->pub_date);
  EXPECT_TRUE(m->platforms.empty());
}

// Only the prefix is compared, because for invalid JSON the parser's own detail follows the fixed
// text.
TEST(Manifest, RefusesWhatIsMissingOrMalformedWithAClearText) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Duplicate keys are refused both at the top level and among platforms instead of letting one
  // win. Text trailing after the object counts as invalid JSON, just like empty text.
  const Case cases[] = {
      {"", "the release file is no valid JSON: "},
      {"[]", "the release file is malformed: release file: expected an object"},
      {R"({"platforms":{}})", "the release file is malformed: release file: missing \"version\""},
      {R"({"version":"2.4.0"})", "the release file is malformed: release file: missing \"platforms\""},
      {R"({"version":2,"platforms":{}})", "the release file is malformed: release file.version: wrong type"},
      {R"({"version":"2.4.0","version":"2.5.0","platforms":{}})",
       "the release file is malformed: release file: key \"version\" given twice"},
      {R"({"version":"2.4.0","notes":7,"platforms":{}})",
       "the release file is malformed: release file.notes: wrong type"},
      {R"({"version":"2.4.0","platforms":[]})",
       "the release file is malformed: release file.platforms: expected an object"},
      {R"({"version":"2.4.0","platforms":{"linux-x86_64":{"url":"u"}}})",
       "the release file is malformed: release file.platforms: platform \"linux-x86_64\": missing \"signature\""},
      {R"({"version":"2.4.0","platforms":{"linux-x86_64":{"url":null,"signature":"s"}}})",
       "the release file is malformed: release file.platforms: platform \"linux-x86_64\".url: wrong type"},
      {R"({"version":"2.4.0","platforms":{"linux-x86_64":"u"}})",
       "the release file is malformed: release file.platforms: platform \"linux-x86_64\": expected an object"},
      {R"({"version":"2.4.0","platforms":{"a":{"url":"u","signature":"s"},"a":{"url":"v","signature":"t"}}})",
       "the release file is malformed: release file.platforms: platform \"a\" given twice"},
      {R"({"version":"2.4.0","platforms":{}} x)", "the release file is no valid JSON: "},
  };
  for (const auto& c : cases) {
    const auto m = updater::read_manifest(c.text);
    ASSERT_FALSE(m) << c.text;
    EXPECT_TRUE(m.error().message.starts_with(c.error)) << c.text << "\n  got: " << m.error().message;
  }
}

}  // namespace
