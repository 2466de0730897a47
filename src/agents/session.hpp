// One recent coding-agent session as the engine keeps it. Kept free of any
// other agents header so the engine record can hold a list of these cheaply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace agents {

// Logs older than this are ignored and git facts expire; the tick considers
// only sessions written within it.
inline constexpr std::int64_t kRecentMs = 600'000;

// The front end that ran a session; these three values are the only ones produced.
enum class AgentKind : std::uint8_t {
  command_line = 0,      // a terminal front end
  editor_extension = 1,  // an editor or IDE plug-in
  desktop_app = 2,
};

struct AgentSession {
  std::string id;   // log file name (Claude Code) or session header id (Codex)
  std::string cwd;  // working folder as the log gives it
  std::optional<std::string> title;
  std::optional<std::string> repo;    // folder holding ".git", else the working folder's own name
  std::optional<std::string> remote;  // normalised: host "/" path
  std::optional<std::string> root;    // full path of the folder holding ".git"
  std::optional<std::string> branch;
  std::int64_t updated = 0;  // Unix ms of the latest write to the session's files
  AgentKind kind = AgentKind::command_line;
  bool operator==(const AgentSession&) const = default;
};

}  // namespace agents
