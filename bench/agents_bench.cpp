// One scan of a home with 500 recent agent logs of 1 MB each (250 Claude Code,
// 250 Codex) working in 50 repositories. A warm scan finds every log unchanged
// and only takes metadata, so it should stay far below 50 ms; a cold scan reads
// every head and tail once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "agents/agents.hpp"
#include "agents/detail.hpp"

namespace {

namespace fs = std::filesystem;

// The fixture holds kRepos repositories and kClaudeLogs + kCodexLogs logs, and check() requires
// each scan to return exactly 500 sessions, one for each log.
constexpr int kRepos = 50;
constexpr int kClaudeLogs = 250;
constexpr int kCodexLogs = 250;
// log_of pads every log to exactly 1 << 20 = 1,048,576 bytes.
constexpr std::size_t kLogBytes = 1 << 20;

// Wall-clock milliseconds since the Unix epoch. It is passed to each scan as the current time and
// picks today's Codex day folder, so every log counts as recent.
std::int64_t now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Parent folders are created first, and an existing file is truncated, so writing a path again
// replaces its contents.
void write(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

// JSON lines of a realistic width until the log is exactly kLogBytes long.
std::string log_of(const std::string& first, const std::string& line) {
  // The loop adds whole lines while the next one and its newline still fit. The remaining bytes,
  // less one, become spaces, and a final newline closes that padding line, so the file is exactly
  // kLogBytes long and ends with a newline.
  std::string out = first + "\n";
  out.reserve(kLogBytes);
  while (out.size() + line.size() + 1 <= kLogBytes) out += line + "\n";
  out.append(kLogBytes - out.size() - 1, ' ');
  out += "\n";
  return out;
}

std::string remote_of(int i) {
  switch (i % 3) {
    case 0: return "git@github.com:acme/repo-" + std::to_string(i) + ".git";
    case 1: return "https://gitlab.example.com/team/repo-" + std::to_string(i) + "/";
    default: return "ssh://git@ssh.dev.azure.com/v3/acme/proj/repo-" + std::to_string(i);
  }
}

// Builds the whole fake home in a fresh temporary folder, and the destructor deletes it.
struct Home {
  fs::path root;
  fs::path home;
  agents::LogRoots roots;
  std::vector<fs::path> logs;

  Home() {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a mutable buffer. Failure
    // aborts, because no benchmark can run without the folder.
    std::string pattern = (fs::temp_directory_path() / "agents-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    home = root / "home";
    roots = agents::log_roots(home, std::nullopt, std::nullopt);
    // 1400 characters of padding give each JSON line a realistic width.
    const std::string padding(1400, 'x');
    for (int r = 0; r < kRepos; ++r) {
      const auto repo = home / "code" / ("repo-" + std::to_string(r));
      // A minimal git config with one origin remote, so each repository has a remote URL to
      // resolve.
      write(repo / ".git/config", "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = " + remote_of(r) + "\n");
      fs::create_directories(repo / "src");
    }
    // Log i works in repo i % kRepos, in its src folder. Log 123 lands in repo-23/src, so each
    // repository gets five Claude and five Codex logs.
    const auto cwd = [&](int i) { return (home / "code" / ("repo-" + std::to_string(i % kRepos)) / "src").string(); };
    for (int i = 0; i < kClaudeLogs; ++i) {
      // Ten logs share a project folder under the first Claude root, so log 37 goes in
      // -code-project-3.
      const auto project = roots.claude.front() / ("-code-project-" + std::to_string(i / 10));
      const std::string id = "c0ffee00-0000-4000-8000-" + std::to_string(100000000000 + i);
      const std::string user = R"({"type":"user","isSidechain":false,"cwd":")" + cwd(i) +
                               R"(","gitBranch":"main","entrypoint":"cli","message":{"role":"user","content":")" +
                               padding + R"("}})";
      logs.push_back(project / (id + ".jsonl"));
      // The first line is a custom-title record; the padded user line then repeats to the full
      // size.
      write(logs.back(), log_of(R"({"type":"custom-title","customTitle":"Task )" + std::to_string(i) + "\"}", user));
      // Every fifth Claude session gets a one-line subagent log in a folder named after its id.
      // Because check() still expects 500, these 50 files must not be reported as sessions of
      // their own.
      if (i % 5 == 0) write(project / id / "subagents" / "agent-1.jsonl", user + "\n");
    }
    // All Codex logs go into the day folder for the current time.
    const auto day = agents::detail::codex_day_folder(roots.codex, now());
    std::string index;
    for (int i = 0; i < kCodexLogs; ++i) {
      const std::string id = "0190aaaa-0000-7000-8000-" + std::to_string(100000000000 + i);
      const std::string meta = R"({"type":"session_meta","payload":{"id":")" + id + R"(","cwd":")" + cwd(i) +
                               R"(","originator":"codex_cli_rs","git":{"branch":"main"}}})";
      const std::string turn =
          R"({"type":"response_item","payload":{"type":"message","content":")" + padding + R"("}})";
      logs.push_back(day / ("rollout-" + std::to_string(i) + "-" + id + ".jsonl"));
      write(logs.back(), log_of(meta, turn));
      index += R"({"id":")" + id + R"(","thread_name":"Thread )" + std::to_string(i) + "\"}\n";
    }
    // The index maps each Codex id to a thread name, one JSON line per session, and is written
    // once after every log exists.
    write(roots.codex / "session_index.jsonl", index);
  }
  ~Home() {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup at exit from throwing.
    fs::remove_all(root, ec);
  }
};

// A function-local static, so the home is built on first use, shared by every benchmark in the
// process, and removed at exit.
Home& fixture() {
  static Home home;
  return home;
}

std::vector<agents::AgentSession> scan(agents::ScanCache& cache) {
  auto& h = fixture();
  return agents::scan(cache, h.roots, h.home, now());
}

// SkipWithError marks the run as failed instead of reporting a time for a scan that missed
// sessions.
void check(benchmark::State& state, std::size_t found) {
  if (found != static_cast<std::size_t>(kClaudeLogs + kCodexLogs)) state.SkipWithError("not every session was found");
}

void BM_WarmScan(benchmark::State& state) {
  agents::ScanCache cache;
  // An untimed first scan fills the cache, so the timed scans measure the unchanged-log path. The
  // log_reads counter reports the cache's count after the whole run.
  scan(cache);
  std::size_t found = 0;
  for (auto _ : state) {
    auto sessions = scan(cache);
    found = sessions.size();
    benchmark::DoNotOptimize(sessions);
  }
  check(state, found);
  state.counters["log_reads"] = static_cast<double>(cache.stats.log_reads);
}

void BM_ColdScan(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) {
    // A fresh cache on every iteration makes every scan read every log.
    agents::ScanCache cache;
    auto sessions = scan(cache);
    found = sessions.size();
    benchmark::DoNotOptimize(sessions);
  }
  check(state, found);
}

// One log grew since the last scan: only that one is read again.
void BM_WarmScanOneLogGrew(benchmark::State& state) {
  const auto& logs = fixture().logs;
  agents::ScanCache cache;
  scan(cache);
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Appending a short record, outside the timed region, changes that log's size before the next
    // scan. next cycles through all 500 logs. The fixture is shared, so the appended lines remain
    // for any benchmark that runs afterwards.
    std::ofstream(logs[next++ % logs.size()], std::ios::binary | std::ios::app) << "{\"type\":\"other\"}\n";
    state.ResumeTiming();
    benchmark::DoNotOptimize(scan(cache));
  }
}

BENCHMARK(BM_WarmScan)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_WarmScanOneLogGrew)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// A cold scan reads all 500 MB of logs, so it is capped at three iterations in each of three
// repetitions.
BENCHMARK(BM_ColdScan)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
