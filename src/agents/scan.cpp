// One scan of both agents' logs: which logs were written recently, what each
// says, and which repository each session works in.
#include <chrono>
#include <cstdio>
#include <system_error>
#include <unordered_set>

#include "agents/detail.hpp"
#include "agents/platform.hpp"

namespace agents {
namespace detail {
namespace {

// Calls `entry` with the path of every entry of a folder; a folder that cannot
// be listed yields nothing, an entry that cannot be read ends the listing.
template <class F>
void each_entry(const fs::path& folder, F&& entry) {
  // The error_code overloads keep listing errors from throwing; the first failed step ends the
  // loop.
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entry(it->path());
}

// Links are skipped at every level, and only real folders shallower than kSubagentDepth are
// descended into, starting at depth 0. `newest` accumulates the latest modification time of any
// entry that is not a folder.
void newest_write_below(const fs::path& folder, int depth, std::optional<std::int64_t>& newest) {
  each_entry(folder, [&](const fs::path& p) {
    std::error_code ec;
    const auto st = fs::symlink_status(p, ec);
    if (ec || fs::is_symlink(st)) return;
    if (fs::is_directory(st)) {
      if (depth < kSubagentDepth && platform::is_real_directory(p)) newest_write_below(p, depth + 1, newest);
      return;
    }
    const auto stamp = modified_ms(p);
    // Entries that cannot be stat'ed are skipped; with no files at all, `newest` stays empty.
    if (stamp && (!newest || stamp->modified_ms > *newest)) newest = stamp->modified_ms;
  });
}

void claude_candidates(const fs::path& root, std::int64_t since, std::vector<Candidate>& out) {
  each_entry(root, [&](const fs::path& project) {
    if (!platform::is_real_directory(project)) return;
    each_entry(project, [&](const fs::path& log) {
      if (log.extension() != ".jsonl") return;
      const auto stamp = modified_ms(log);
      if (!stamp) return;
      const fs::path stem = log.stem();
      std::int64_t updated = stamp->modified_ms;
      // Subagents write beside the main log, in a folder named like it.
      const fs::path own = project / stem;
      if (platform::is_real_directory(own)) {
        const auto sub = newest_subagent_write(own / "subagents");
        if (sub && *sub > updated) updated = *sub;
      }
      // The bound is inclusive: a log written exactly kRecentMs ago still counts.
      if (updated >= since) out.push_back({log, Source::claude, file_name_text(stem), updated});
    });
  });
}

void codex_candidates(const fs::path& root, std::int64_t now, std::int64_t since, std::vector<Candidate>& out) {
  // The folders for one day before, the day of `now` and one day after are all listed, so a recent
  // log filed under an adjacent day's folder is still found.
  for (const std::int64_t instant : {now - kDayMs, now, now + kDayMs}) {
    each_entry(codex_day_folder(root, instant), [&](const fs::path& log) {
      const auto name = file_name_text(log);
      // Only "rollout-*.jsonl" files count. They get no id here, so scan takes the id from the
      // log's session header.
      if (!name || !name->starts_with("rollout-") || log.extension() != ".jsonl") return;
      const auto stamp = modified_ms(log);
      if (stamp && stamp->modified_ms >= since) out.push_back({log, Source::codex, std::nullopt, stamp->modified_ms});
    });
  }
}

}  // namespace

// Gives none when the folder is missing, is a link or junction, or holds no files within the depth
// limit.
std::optional<std::int64_t> newest_subagent_write(const fs::path& subagents) {
  std::optional<std::int64_t> newest;
  if (platform::is_real_directory(subagents)) newest_write_below(subagents, 0, newest);
  return newest;
}

fs::path codex_day_folder(const fs::path& codex_root, std::int64_t instant) {
  using namespace std::chrono;
  // The day is taken in UTC from Unix milliseconds. The year is padded to four digits and month
  // and day to two.
  const year_month_day day{floor<days>(sys_time<milliseconds>(milliseconds(instant)))};
  char y[16], m[8], d[8];
  std::snprintf(y, sizeof y, "%04d", static_cast<int>(day.year()));
  std::snprintf(m, sizeof m, "%02u", static_cast<unsigned>(day.month()));
  std::snprintf(d, sizeof d, "%02u", static_cast<unsigned>(day.day()));
  return codex_root / "sessions" / y / m / d;
}

std::vector<Candidate> candidates(const LogRoots& roots, std::int64_t now) {
  std::vector<Candidate> out;
  // With kRecentMs at 600'000, only logs written in the last ten minutes qualify.
  const std::int64_t since = now - kRecentMs;
  for (const auto& root : roots.claude) claude_candidates(root, since, out);
  codex_candidates(roots.codex, now, since, out);
  return out;
}

// The index is rebuilt from scratch whenever its stamp changes, from its head and tail only. Ids
// named only in the middle of a large index drop out of the names, and index_reads counts each
// rebuild.
void refresh_index(ScanCache& cache, const fs::path& index_path) {
  const auto stamp = modified_ms(index_path);
  if (!stamp || cache.index.stamp == stamp) return;  // unreadable: the cached names stay in use
  std::unordered_map<std::string, IndexEntry> threads;
  for (const auto& line : read_head_tail(index_path, stamp->size)) apply_index_line(threads, line);
  cache.index.threads = std::move(threads);
  cache.index.stamp = stamp;
  ++cache.stats.index_reads;
}

}  // namespace detail

using detail::Candidate;
using detail::Source;

// A non-empty custom config folder comes first. The default ~/.claude/projects follows unless it
// is the same path exactly. The Codex root is the non-empty CODEX_HOME, else ~/.codex.
LogRoots log_roots(const fs::path& home, const std::optional<fs::path>& claude_config_dir,
                   const std::optional<fs::path>& codex_home) {
  LogRoots roots;
  if (claude_config_dir && !claude_config_dir->empty()) roots.claude.push_back(*claude_config_dir / "projects");
  const fs::path own = home / ".claude" / "projects";
  if (roots.claude.empty() || roots.claude.front() != own) roots.claude.push_back(own);
  roots.codex = codex_home && !codex_home->empty() ? *codex_home : home / ".codex";
  return roots;
}

LogRoots log_roots(const fs::path& home) {
  return log_roots(home, platform::env_path("CLAUDE_CONFIG_DIR"), platform::env_path("CODEX_HOME"));
}

std::optional<fs::path> home_folder() {
  auto home = platform::env_path(platform::kHomeVariable);
  // A relative home is refused, so run scans nothing rather than resolving it against the current
  // folder.
  if (!home || !platform::is_absolute(*home)) return std::nullopt;
  return home;
}

namespace {

// Codex titles come from the session index by id. Claude titles prefer the custom title, then the
// AI title, then the summary.
std::optional<std::string> title_of(const ScanCache& cache, Source source, const FileRecord& r, const std::string& id) {
  if (source == Source::codex) {
    const auto it = cache.index.threads.find(id);
    if (it == cache.index.threads.end()) return std::nullopt;
    return it->second.thread_name;
  }
  if (r.custom_title) return r.custom_title;
  if (r.ai_title) return r.ai_title;
  return r.summary;
}

// Drops what no longer belongs to a recent log, and git facts that are stale
// (or stamped after now: the clock went back).
void upkeep(ScanCache& cache, const std::vector<Candidate>& found, std::int64_t now) {
  // Keys are native path strings, the same form cache.files is keyed by.
  std::unordered_set<fs::path::string_type> keep;
  for (const auto& c : found) keep.insert(c.path.native());
  std::erase_if(cache.files, [&](const auto& e) { return !keep.contains(e.first); });
  // Git entries expire kRecentMs after their own lookup time.
  std::erase_if(cache.git, [&](const auto& e) { return now - e.second.at > kRecentMs || e.second.at > now; });
}

}  // namespace

// Lists candidates, refreshes the Codex index once if any Codex log is among them, and prunes the
// cache. It then rereads each changed log and emits a session for each log with a kind, an id and
// a working folder.
std::vector<AgentSession> scan(ScanCache& cache, const LogRoots& roots, const fs::path& home, std::int64_t now) {
  const auto found = detail::candidates(roots, now);
  for (const auto& c : found) {
    if (c.source == Source::codex) {
      detail::refresh_index(cache, roots.codex / "session_index.jsonl");
      break;
    }
  }
  upkeep(cache, found, now);

  std::vector<AgentSession> sessions;
  for (const auto& c : found) {
    // The file is stat'ed again, because it may have changed or vanished since listing; a vanished
    // file is skipped.
    const auto stamp = modified_ms(c.path);
    if (!stamp) continue;
    // operator[] creates an empty record for a new log; its empty stamp never equals a present
    // one, so the log is read on its first pass.
    FileRecord& record = cache.files[c.path.native()];
    if (record.stamp != stamp) {
      // Values of earlier reads stay unless a line replaces them: the middle
      // of a long log is never read, so what its head said must last.
      for (const auto& line : read_head_tail(c.path, stamp->size)) detail::apply_line(c.source, record, line);
      record.stamp = stamp;
      ++cache.stats.log_reads;
    }
    const auto kind = detail::kind_of(c.source, record.entry_point);
    const auto& id = c.id ? c.id : record.session_id;
    // Logs that lack a kind, an id or a working folder yield no session, but their record stays
    // cached, so an unchanged file is not reread.
    if (!kind || !id || !record.cwd) continue;

    // Git facts are looked up once per working folder and shared by every session there until
    // upkeep expires them.
    auto git = cache.git.find(*record.cwd);
    if (git == cache.git.end()) {
      git = cache.git.emplace(*record.cwd, git_info(*record.cwd, home, now)).first;
      ++cache.stats.git_lookups;
    }
    sessions.push_back(AgentSession{
        .id = *id,
        .cwd = *record.cwd,
        .title = title_of(cache, c.source, record, *id),
        .repo = git->second.repo,
        .remote = record.remote ? record.remote : git->second.remote,
        .root = git->second.root,
        .branch = record.branch,
        .updated = c.updated,
        .kind = *kind,
    });
  }
  return sessions;
}

std::vector<AgentSession> scan(ScanCache& cache, const fs::path& home, std::int64_t now) {
  // The environment is read again on each scan, so changes to the root variables take effect on
  // the next pass.
  return scan(cache, log_roots(home), home, now);
}

}  // namespace agents
