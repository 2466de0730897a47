/*
 * Parses the release file text as JSON and reads it into a Manifest through field tables, each
 * naming a JSON key, whether it must be present, and how its value is stored. The platforms object
 * goes through its own reader, which turns every member into a PlatformEntry keyed by the member's
 * name.
 */
#include "updater/manifest.hpp"

#include "common/json.hpp"

namespace updater {

namespace {

using json::Field;
using json::plain;
using json::Presence;

constexpr Field<PlatformEntry> kPlatformFields[] = {
    {"url", Presence::required, plain<PlatformEntry, &PlatformEntry::url>},
    {"signature", Presence::required, plain<PlatformEntry, &PlatformEntry::signature>},
};

json::Result<std::map<std::string, PlatformEntry>> read_platforms(const json::Value& v) {
  if (!v.IsObject()) return json::fail("expected an object");
  std::map<std::string, PlatformEntry> out;
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    std::string name(json::as_view(m->name));
    auto entry = json::read_record(m->value, "platform \"" + name + "\"", kPlatformFields);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // emplace keeps the first entry when a name repeats, so a duplicate platform is reported
    // instead of one silently winning.
    if (!out.emplace(name, std::move(*entry)).second) return json::fail("platform \"" + name + "\" given twice");
  }
  return out;
}

constexpr Field<Manifest> kManifestFields[] = {
    {"version", Presence::required, plain<Manifest, &Manifest::version>},
    {"notes", Presence::optional, plain<Manifest, &Manifest::notes>},
    {"pub_date", Presence::optional, plain<Manifest, &Manifest::pub_date>},
    {"platforms", Presence::required, json::nested<Manifest, &Manifest::platforms, &read_platforms>},
};

}  // namespace

Result<Manifest> read_manifest(std::string_view text) {
  json::Document doc;
  auto root = doc.parse(text);
  // Syntax errors and shape errors get different messages, so the reader can tell a broken file
  // from a wrong one.
  if (!root) return fail("the release file is no valid JSON: " + root.error().message);
  auto manifest = json::read_record(**root, "release file", kManifestFields);
  if (!manifest) return fail("the release file is malformed: " + manifest.error().message);
  return std::move(*manifest);
}

}  // namespace updater
