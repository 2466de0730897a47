// The coding-agent log scanner: finds the Claude Code and Codex sessions that
// wrote to their logs in the last ten minutes and works out the repository each
// one runs in. It only reads files, and only reads a log again when its
// modification time or size changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "agents/session.hpp"
#include "common/clock.hpp"
#include "common/regular_file.hpp"

namespace agents {

namespace fs = std::filesystem;

inline constexpr std::int64_t kScanPauseMs = 10'000;
using ::kDayMs;
inline constexpr std::uint64_t kHeadBytes = 65'536;
inline constexpr std::uint64_t kTailBytes = 262'144;
inline constexpr int kSubagentDepth = 2;             // folder levels searched below "subagents"
inline constexpr std::size_t kRemoteMaxUnits = 300;  // UTF-16 units of a normalised remote

// What identifies one version of a file: unchanged stamp, unchanged content.
struct FileStamp {
  std::int64_t modified_ms = 0;
  std::uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

// What the lines of one log said so far; kept between scans.
struct FileRecord {
  std::optional<std::string> session_id;
  std::optional<std::string> entry_point;  // Claude Code "entrypoint", Codex "originator"
  std::optional<std::string> cwd;
  std::optional<std::string> branch;
  std::optional<std::string> remote;  // already normalised
  std::optional<std::string> custom_title;
  std::optional<std::string> ai_title;
  std::optional<std::string> summary;
  std::optional<FileStamp> stamp;  // none until the first read
  bool operator==(const FileRecord&) const = default;
};

struct GitInfo {
  std::optional<std::string> repo;
  std::optional<std::string> remote;
  std::optional<std::string> root;
  std::int64_t at = 0;  // when it was worked out
  bool operator==(const GitInfo&) const = default;
};

struct IndexEntry {
  std::string updated_at;
  std::string thread_name;
  bool operator==(const IndexEntry&) const = default;
};

// Codex's session index: thread names by session id.
struct SessionIndex {
  std::optional<FileStamp> stamp;
  std::unordered_map<std::string, IndexEntry> threads;
};

// How much real file work the scans did; lets tests and the bench see that
// unchanged files are left alone.
struct ScanStats {
  std::uint64_t log_reads = 0;
  std::uint64_t index_reads = 0;
  std::uint64_t git_lookups = 0;
};

// Owned by the scanner loop alone; starts empty.
struct ScanCache {
  std::unordered_map<fs::path::string_type, FileRecord> files;
  std::unordered_map<std::string, GitInfo> git;  // by working-folder text
  SessionIndex index;
  ScanStats stats;
};

// Where the two agents keep their logs.
struct LogRoots {
  std::vector<fs::path> claude;  // "projects" folders, first one first
  fs::path codex;
};

// The roots for a home folder and the two agents' configuration variables
// (none or empty when unset).
LogRoots log_roots(const fs::path& home, const std::optional<fs::path>& claude_config_dir,
                   const std::optional<fs::path>& codex_home);
// The same with CLAUDE_CONFIG_DIR and CODEX_HOME read from the environment.
LogRoots log_roots(const fs::path& home);

// The home folder the agents write under (USERPROFILE on Windows, HOME
// elsewhere); none when unset or not an absolute path.
std::optional<fs::path> home_folder();

// One scan: the agent sessions active in the ten minutes before now, in
// candidate order. Never takes a lock; touches nothing but `cache`.
std::vector<AgentSession> scan(ScanCache& cache, const LogRoots& roots, const fs::path& home, std::int64_t now);
std::vector<AgentSession> scan(ScanCache& cache, const fs::path& home, std::int64_t now);

// Modification time (Unix ms) and size of a regular file, links followed; none
// when it cannot be read or the time lies before 1970.
std::optional<FileStamp> modified_ms(const fs::path& path);

// A regular file opened for reading only, sharing reads, writes and deletes.
class ReadFile {
 public:
  static std::optional<ReadFile> open(const fs::path& path);
  // Reads exactly `size` bytes at `offset`; false on failure or an early end.
  // Each system's own (platform_*.cpp).
  bool read_at(std::uint64_t offset, std::size_t size, char* out) const;

 private:
  explicit ReadFile(common::OpenFile file) : file_(std::move(file)) {}
  common::OpenFile file_;
};

// The lines of a log's first 64 KiB and last 256 KiB.
std::vector<std::string> read_head_tail(const fs::path& path, std::uint64_t size);
// The whole lines between two offsets, decoded as UTF-8 with invalid
// sequences replaced; a piece cut by either offset is dropped.
std::vector<std::string> read_lines(const ReadFile& file, std::uint64_t start, std::uint64_t end,
                                    std::uint64_t file_size);

// The string member `key` of an object, trimmed; none when absent, not a
// string, or empty.
std::optional<std::string> json_str(const rapidjson::Value* value, std::string_view key);

// A remote URL as host "/" path (no scheme, user, port or ".git"); none when it
// names no remote host.
std::optional<std::string> normalize_remote(std::string_view remote);

// The last component of a path as UTF-8 text; none when it has none.
std::optional<std::string> file_name_text(const fs::path& path);

// Git facts of a working folder; the walk up stops below `home`.
GitInfo git_info(std::string_view cwd, const fs::path& home, std::int64_t now);

// The URL of the remote "origin" in a git configuration, else of the first
// remote with a URL.
std::optional<std::string> config_remote_url(std::string_view config);

}  // namespace agents
