// The scanner's inner steps, open to its tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/agents.hpp"

namespace agents::detail {

enum class Source : std::uint8_t { claude, codex };

// A log that may belong to a recent session.
struct Candidate {
  fs::path path;
  Source source = Source::claude;
  std::optional<std::string> id;  // Claude Code: the file name without its extension
  std::int64_t updated = 0;
  bool operator==(const Candidate&) const = default;
};

// The logs written in the ten minutes before now, Claude Code first.
std::vector<Candidate> candidates(const LogRoots& roots, std::int64_t now);

// Newest modification time of the files in a "subagents" tree, searched two
// levels deep without following links.
std::optional<std::int64_t> newest_subagent_write(const fs::path& subagents);

// The Codex date folder of the UTC day holding `instant`.
fs::path codex_day_folder(const fs::path& codex_root, std::int64_t instant);

// The member `key` of an object; null when absent or not an object.
const rapidjson::Value* member(const rapidjson::Value* value, std::string_view key);

// Applies one log line to the record; lines that are not JSON change nothing.
void apply_line(Source source, FileRecord& record, std::string_view line);

// The front end named by an entry point; none drops the session.
std::optional<AgentKind> kind_of(Source source, const std::optional<std::string>& entry_point);

// Folds the lines of Codex's session index into a thread map.
void apply_index_line(std::unordered_map<std::string, IndexEntry>& threads, std::string_view line);

// Re-reads the session index when its stamp changed.
void refresh_index(ScanCache& cache, const fs::path& index_path);

}  // namespace agents::detail
