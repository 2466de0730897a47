// The user's actions as the page and the tray send them, and their reader.
// On the wire an action is one JSON object whose "type" member names it by a
// kebab-case tag; its other members are the action's fields.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json.hpp"

// One thing a new rule matches: a source ("web", "app" or "code") and its pattern.
struct RuleTarget {
  std::string source;
  std::string pattern;
  bool operator==(const RuleTarget&) const = default;
};

struct Action {
  struct Connect {
    bool operator==(const Connect&) const = default;
  };
  struct CancelPairing {
    bool operator==(const CancelPairing&) const = default;
  };
  struct OpenPairing {
    bool operator==(const OpenPairing&) const = default;
  };
  struct Disconnect {
    bool operator==(const Disconnect&) const = default;
  };
  struct SyncNow {
    bool operator==(const SyncNow&) const = default;
  };
  struct SetPaused {
    bool paused = false;
    bool operator==(const SetPaused&) const = default;
  };
  struct SetPrivateApp {
    std::string bundleId;
    bool is_private = false;  // "private" on the wire
    bool operator==(const SetPrivateApp&) const = default;
  };
  struct SetLaunchAtLogin {
    bool enabled = false;
    bool operator==(const SetLaunchAtLogin&) const = default;
  };
  struct SetBeta {
    bool enabled = false;
    bool operator==(const SetBeta&) const = default;
  };
  struct CheckUpdates {
    bool operator==(const CheckUpdates&) const = default;
  };
  struct SetAgentContext {
    bool enabled = false;
    bool operator==(const SetAgentContext&) const = default;
  };
  struct RequestAccessibility {
    bool operator==(const RequestAccessibility&) const = default;
  };
  struct RequestBrowserAccess {
    std::string bundleId;
    bool operator==(const RequestBrowserAccess&) const = default;
  };
  struct OpenVemlo {
    bool operator==(const OpenVemlo&) const = default;
  };
  struct OpenToday {
    std::string day;
    bool operator==(const OpenToday&) const = default;
  };
  struct ClearHistory {
    bool operator==(const ClearHistory&) const = default;
  };
  struct LoadProjects {
    bool operator==(const LoadProjects&) const = default;
  };
  struct AssignProject {
    std::string projectId;
    std::vector<RuleTarget> targets;
    bool operator==(const AssignProject&) const = default;
  };

  // The alternatives in the order of the tags below.
  using Variant = std::variant<Connect, CancelPairing, OpenPairing, Disconnect, SyncNow, SetPaused, SetPrivateApp,
                               SetLaunchAtLogin, SetBeta, CheckUpdates, SetAgentContext, RequestAccessibility,
                               RequestBrowserAccess, OpenVemlo, OpenToday, ClearHistory, LoadProjects, AssignProject>;
  Variant value;

  bool operator==(const Action&) const = default;
};

// The wire tags, in the order of Action::Variant's alternatives.
inline constexpr std::array<std::string_view, 18> kActionTags = {
    "connect",           "cancel-pairing",        "open-pairing",           "disconnect", "sync-now",
    "set-paused",        "set-private-app",       "set-launch-at-login",    "set-beta",   "check-updates",
    "set-agent-context", "request-accessibility", "request-browser-access", "open-vemlo", "open-today",
    "clear-history",     "load-projects",         "assign-project",
};
static_assert(kActionTags.size() == std::variant_size_v<Action::Variant>);

// The tag of an action.
std::string_view action_tag(const Action& action);

// Reads one action object. Tags compare case-sensitively; a tag without
// fields ignores every other member; a tag with fields needs each of them
// once, with the right JSON type, and skips members that are no field of it.
// A failure is the text the page gets back; it names the field or the tag.
[[nodiscard]] std::expected<Action, std::string> read_action(const json::Value& value);

// The same from JSON text, as the shell's `act` command receives its argument.
[[nodiscard]] std::expected<Action, std::string> read_action(std::string_view json_text);
