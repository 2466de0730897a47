// What the lines of each agent's logs contribute to a session, and which front
// end an entry point names.
#include <array>

#include "agents/detail.hpp"
#include "text/text.hpp"
#include "common/json.hpp"

namespace agents::detail {
namespace {

// A present value replaces the field and an absent one leaves it alone, so a value from an earlier
// line outlasts later lines that omit the key; json_str counts a missing, non-string or blank
// value as absent.
void set_if_present(std::optional<std::string>& field, std::optional<std::string> value) {
  if (value) field = std::move(value);
}

// User and assistant turns carry the working folder, branch and entry point, each later turn
// overriding the one before. Summary and title lines fill the three title candidates that title_of
// ranks, and any other type is ignored.
void apply_claude(FileRecord& r, const rapidjson::Value& line, std::string_view type) {
  if (type == "user" || type == "assistant") {
    // Sidechain turns belong to subagents, which may work elsewhere.
    const auto* side = member(&line, "isSidechain");
    // Only a boolean true marks a sidechain; a missing or non-boolean flag counts as a
    // main-session turn.
    if (side != nullptr && side->IsBool() && side->GetBool()) return;
    set_if_present(r.cwd, json_str(&line, "cwd"));
    set_if_present(r.branch, json_str(&line, "gitBranch"));
    set_if_present(r.entry_point, json_str(&line, "entrypoint"));
  } else if (type == "summary") {
    set_if_present(r.summary, json_str(&line, "summary"));
  } else if (type == "ai-title") {
    set_if_present(r.ai_title, json_str(&line, "aiTitle"));
  } else if (type == "custom-title") {
    set_if_present(r.custom_title, json_str(&line, "customTitle"));
  }
}

void apply_codex(FileRecord& r, const rapidjson::Value& line, std::string_view type) {
  // A line without a payload gives null here; member and json_str then yield none for every key.
  const auto* payload = member(&line, "payload");
  if (type == "session_meta") {
    // The first header wins; later ones come from sessions this one resumed.
    if (r.session_id) return;
    // These assignments overwrite rather than merge: a key missing from the header leaves its
    // field empty even if an earlier line had set it. A header without any id leaves session_id
    // empty, so a later header is still applied.
    r.session_id = json_str(payload, "id");
    if (!r.session_id) r.session_id = json_str(payload, "session_id");
    r.cwd = json_str(payload, "cwd");
    r.entry_point = json_str(payload, "originator");
    // Branch and remote change only when the header has a git object.
    if (const auto* git = member(payload, "git")) {
      r.branch = json_str(git, "branch");
      const auto url = json_str(git, "repository_url");
      // A URL that normalize_remote rejects clears the remote, so scan falls back to the one
      // git_info found.
      r.remote = url ? normalize_remote(*url) : std::nullopt;
    }
  } else if (type == "turn_context") {
    // A later turn_context wins, so the record keeps the last working folder seen in the lines
    // read.
    set_if_present(r.cwd, json_str(payload, "cwd"));
  }
}

enum class Test : std::uint8_t { exact, contains };

struct KindRule {
  Test test;
  std::string_view text;
  std::optional<AgentKind> kind;  // none drops the session
};

// First matching rule wins; an entry point that matches none is dropped.
constexpr std::array kClaudeKinds{
    KindRule{Test::exact, "", AgentKind::command_line},
    KindRule{Test::exact, "cli", AgentKind::command_line},
    KindRule{Test::contains, "desktop", AgentKind::desktop_app},
    KindRule{Test::contains, "vscode", AgentKind::editor_extension},
    KindRule{Test::contains, "jetbrains", AgentKind::editor_extension},
    KindRule{Test::contains, "ide", AgentKind::editor_extension},
};

// Order matters: "exec" is tested before "cli" and "tui", so an entry point such as "exec-cli" is
// dropped, while the exact names are matched before any substring test.
constexpr std::array kCodexKinds{
    KindRule{Test::exact, "", AgentKind::command_line},
    KindRule{Test::exact, "codex-tui", AgentKind::command_line},
    KindRule{Test::exact, "codex_cli_rs", AgentKind::command_line},
    KindRule{Test::contains, "vscode", AgentKind::editor_extension},
    KindRule{Test::contains, "exec", std::nullopt},  // unattended runs are nobody's work time
    KindRule{Test::contains, "cli", AgentKind::command_line},
    KindRule{Test::contains, "tui", AgentKind::command_line},
};

}  // namespace

// A line that does not parse or has no string "type" changes nothing, so a cut or garbled line is
// skipped.
void apply_line(Source source, FileRecord& record, std::string_view line) {
  json::Document doc;
  const auto root = doc.parse(line);
  if (!root) return;
  const auto* type = member(*root, "type");
  if (type == nullptr || !type->IsString()) return;
  const std::string_view t(type->GetString(), type->GetStringLength());
  if (source == Source::claude) {
    apply_claude(record, **root, t);
  } else {
    apply_codex(record, **root, t);
  }
}

// Case is folded for ASCII only, and a missing entry point is tested as the empty string, which
// both tables map to command_line. For example, "Claude-VSCode" becomes "claude-vscode" and
// matches "vscode", giving editor_extension, while "web" matches no rule and drops the session.
std::optional<AgentKind> kind_of(Source source, const std::optional<std::string>& entry_point) {
  const std::string e = entry_point ? text::ascii_lower(*entry_point) : std::string();
  const auto pick = [&](const auto& rules) -> std::optional<AgentKind> {
    for (const auto& rule : rules) {
      const bool hit = rule.test == Test::exact ? e == rule.text : e.find(rule.text) != std::string::npos;
      if (hit) return rule.kind;
    }
    return std::nullopt;
  };
  return source == Source::claude ? pick(kClaudeKinds) : pick(kCodexKinds);
}

// Lines without an id or a thread_name are ignored. For a repeated id, the entry whose updated_at
// text is greatest wins, with ties going to the later line. The comparison is on the raw text, and
// a missing updated_at is "", so such an entry never replaces a dated one but is replaced by any
// later line.
void apply_index_line(std::unordered_map<std::string, IndexEntry>& threads, std::string_view line) {
  json::Document doc;
  const auto root = doc.parse(line);
  if (!root) return;
  auto id = json_str(*root, "id");
  auto name = json_str(*root, "thread_name");
  if (!id || !name) return;
  IndexEntry entry{json_str(*root, "updated_at").value_or(""), std::move(*name)};
  const auto it = threads.find(*id);
  if (it == threads.end()) {
    threads.emplace(std::move(*id), std::move(entry));
  } else if (it->second.updated_at <= entry.updated_at) {
    it->second = std::move(entry);
  }
}

}  // namespace agents::detail
