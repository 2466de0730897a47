/*
 * Turns one JSON action object into an Action. read_action finds the single "type" member, matches
 * it case-sensitively against kActionTags and calls the reader at the same index in kReaders.
 * Alternatives without fields are built empty and ignore every other member. Those with fields go
 * through json::read_record with a constexpr Field table, each entry pairing a wire name with a
 * reader that writes one member. kReaders must stay in the order of kActionTags and of
 * Action::Variant.
 */
#include "engine/actions/action_reader.hpp"

#include <cstdint>
#include <utility>

namespace {

using json::Field;
using json::Presence;
using json::Value;

// Prefix of every error that read_action makes itself, before any field is read.
constexpr std::string_view kEnum = "internally tagged enum Action";

// What a value is, for an invalid-type message.
std::string describe(const Value& v) {
  // The order matters: a value that fits int64 prints signed ("integer `-3`"), only one above the
  // int64 range reaches the uint64 branch, any other number is floating point, and the last JSON
  // kind left is an object.
  if (v.IsNull()) return "null";
  if (v.IsBool()) return v.GetBool() ? "boolean `true`" : "boolean `false`";
  if (v.IsString()) {
    std::string out = "string ";
    json::write_string(out, json::as_view(v));
    return out;
  }
  if (v.IsInt64()) return "integer `" + std::to_string(v.GetInt64()) + "`";
  if (v.IsUint64()) return "integer `" + std::to_string(v.GetUint64()) + "`";
  if (v.IsNumber()) return "floating point";
  if (v.IsArray()) return "sequence";
  return "map";
}

// Gives "invalid type: <what was found>, expected <what was wanted>", e.g. "invalid type: null,
// expected a boolean".
std::unexpected<json::Error> invalid_type(const Value& v, std::string_view expected) {
  return json::fail("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

json::Result<void> read_bool(const Value& v, bool& out) {
  if (!v.IsBool()) return invalid_type(v, "a boolean");
  out = v.GetBool();
  return {};
}

json::Result<void> read_string(const Value& v, std::string& out) {
  if (!v.IsString()) return invalid_type(v, "a string");
  out.assign(json::as_view(v));
  return {};
}

// Member is a pointer to member fixed at compile time, so text<RuleTarget, &RuleTarget::source> is
// a plain function with the same signature as read_targets and fits the same table.
template <class T, auto Member>
json::Result<void> boolean(const Value& v, T& record) {
  return read_bool(v, record.*Member);
}

template <class T, auto Member>
json::Result<void> text(const Value& v, T& record) {
  return read_string(v, record.*Member);
}

constexpr Field<RuleTarget> kRuleTargetFields[] = {
    {"source", Presence::required, text<RuleTarget, &RuleTarget::source>},
    {"pattern", Presence::required, text<RuleTarget, &RuleTarget::pattern>},
};

json::Result<RuleTarget> read_rule_target(const Value& v) {
  // Checked here so the message names the struct rather than leaving the non-object to
  // read_record.
  if (!v.IsObject()) return invalid_type(v, "struct RuleTarget");
  return json::read_record(v, "struct RuleTarget", kRuleTargetFields);
}

// record.targets is assigned only when the whole list read; a failing element's error is passed up
// as it came.
json::Result<void> read_targets(const Value& v, Action::AssignProject& record) {
  if (!v.IsArray()) return invalid_type(v, "a sequence");
  auto list = json::read_list<RuleTarget>(v, read_rule_target);
  if (!list) return std::unexpected(std::move(list.error()));
  record.targets = std::move(*list);
  return {};
}

using A = Action;

constexpr Field<A::SetPaused> kSetPaused[] = {
    {"paused", Presence::required, boolean<A::SetPaused, &A::SetPaused::paused>},
};
constexpr Field<A::SetPrivateApp> kSetPrivateApp[] = {
    {"bundleId", Presence::required, text<A::SetPrivateApp, &A::SetPrivateApp::bundleId>},
    {"private", Presence::required, boolean<A::SetPrivateApp, &A::SetPrivateApp::is_private>},
};
constexpr Field<A::SetLaunchAtLogin> kSetLaunchAtLogin[] = {
    {"enabled", Presence::required, boolean<A::SetLaunchAtLogin, &A::SetLaunchAtLogin::enabled>},
};
constexpr Field<A::SetBeta> kSetBeta[] = {
    {"enabled", Presence::required, boolean<A::SetBeta, &A::SetBeta::enabled>},
};
constexpr Field<A::SetAgentContext> kSetAgentContext[] = {
    {"enabled", Presence::required, boolean<A::SetAgentContext, &A::SetAgentContext::enabled>},
};
constexpr Field<A::RequestBrowserAccess> kRequestBrowserAccess[] = {
    {"bundleId", Presence::required, text<A::RequestBrowserAccess, &A::RequestBrowserAccess::bundleId>},
};
constexpr Field<A::OpenToday> kOpenToday[] = {
    {"day", Presence::required, text<A::OpenToday, &A::OpenToday::day>},
};
constexpr Field<A::AssignProject> kAssignProject[] = {
    {"projectId", Presence::required, text<A::AssignProject, &A::AssignProject::projectId>},
    {"targets", Presence::required, read_targets},
};

// The reader of each alternative, in the order of the tags.
template <class V>
std::expected<Action, std::string> read_variant(const Value&) {
  return Action{V{}};
}
template <class V, std::size_t N>
std::expected<Action, std::string> read_fields(const Value& v, std::string_view name, const Field<V> (&fields)[N]) {
  // Names the record "struct variant Action::SetPaused" and the like in its errors; only the
  // message of the json::Error is kept.
  auto r = json::read_record(v, "struct variant Action::" + std::string(name), fields);
  if (!r) return std::unexpected(std::move(r.error().message));
  return Action{std::move(*r)};
}

using Reader = std::expected<Action, std::string> (*)(const Value&);
// Entry i must read the alternative tagged kActionTags[i], e.g. index 5 is "set-paused" and
// SetPaused; the static_assert checks the count, not the order.
constexpr Reader kReaders[] = {
    read_variant<A::Connect>,
    read_variant<A::CancelPairing>,
    read_variant<A::OpenPairing>,
    read_variant<A::Disconnect>,
    read_variant<A::SyncNow>,
    [](const Value& v) { return read_fields(v, "SetPaused", kSetPaused); },
    [](const Value& v) { return read_fields(v, "SetPrivateApp", kSetPrivateApp); },
    [](const Value& v) { return read_fields(v, "SetLaunchAtLogin", kSetLaunchAtLogin); },
    [](const Value& v) { return read_fields(v, "SetBeta", kSetBeta); },
    read_variant<A::CheckUpdates>,
    [](const Value& v) { return read_fields(v, "SetAgentContext", kSetAgentContext); },
    read_variant<A::RequestAccessibility>,
    [](const Value& v) { return read_fields(v, "RequestBrowserAccess", kRequestBrowserAccess); },
    read_variant<A::OpenVemlo>,
    [](const Value& v) { return read_fields(v, "OpenToday", kOpenToday); },
    read_variant<A::ClearHistory>,
    read_variant<A::LoadProjects>,
    [](const Value& v) { return read_fields(v, "AssignProject", kAssignProject); },
};
static_assert(std::size(kReaders) == kActionTags.size());

// For an unknown "stop", the text ends with all 18 tags, each written with json::write_string and
// separated by ", ".
std::string unknown_variant(std::string_view tag) {
  std::string out = std::string(kEnum) + ": unknown variant ";
  json::write_string(out, tag);
  out += ", expected one of ";
  for (std::size_t i = 0; i < kActionTags.size(); ++i) {
    if (i > 0) out += ", ";
    json::write_string(out, kActionTags[i]);
  }
  return out;
}

}  // namespace

// Relies on the variant's alternatives sharing the tags' order.
std::string_view action_tag(const Action& action) { return kActionTags[action.value.index()]; }

std::expected<Action, std::string> read_action(const Value& value) {
  if (!value.IsObject())
    return std::unexpected(std::string(kEnum) + ": invalid type: " + describe(value) + ", expected an object");
  const Value* tag = nullptr;
  // Every member is scanned, so a second "type" is rejected instead of one of them silently
  // winning.
  for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
    if (json::as_view(m->name) != "type") continue;
    if (tag) return std::unexpected(std::string(kEnum) + ": key \"type\" given twice");
    tag = &m->value;
  }
  if (!tag) return std::unexpected(std::string(kEnum) + ": missing \"type\"");
  if (!tag->IsString())
    return std::unexpected(std::string(kEnum) + ": invalid type: " + describe(*tag) + ", expected a variant tag");
  const std::string_view name = json::as_view(*tag);
  // Exact, case-sensitive comparison over all tags: "Connect" is an unknown variant.
  for (std::size_t i = 0; i < kActionTags.size(); ++i)
    if (kActionTags[i] == name) return kReaders[i](value);
  return std::unexpected(unknown_variant(name));
}

std::expected<Action, std::string> read_action(std::string_view json_text) {
  json::Document doc;
  // A parse failure's message is returned as is; strings read from the tree are copied into the
  // Action, so nothing points into doc after it goes.
  auto root = doc.parse(json_text);
  if (!root) return std::unexpected(std::move(root.error().message));
  return read_action(**root);
}
