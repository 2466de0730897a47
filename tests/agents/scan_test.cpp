// Whole scans over a temporary home with both agents' log trees.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agents/agents.hpp"
#include "agents/detail.hpp"
#include "support/env.hpp"
#include "tree.hpp"

namespace {

using namespace agents_test;
using agents::AgentKind;
using agents::AgentSession;
using agents::detail::Candidate;
using agents::detail::Source;

// A folder as a JSON string's content (Windows folders hold backslashes).
std::string json_path(const fs::path& p) {
  std::string out;
  for (const char c : p.string()) {
    // Only backslashes and double quotes are escaped, which is enough for the folders these tests
    // build; a Windows folder such as C:\h comes out as C:\\h, so the scanner's JSON reader gives
    // back the real path.
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Builds a user line of a claude log that carries cwd, gitBranch and entrypoint. In the first test
// the default entry cli becomes command_line, claude-vscode becomes editor_extension, and sdk-ts
// leaves the session out of the result.
std::string claude_user(const fs::path& cwd, std::string_view entry = "cli", std::string_view branch = "main") {
  return R"({"type":"user","cwd":")" + json_path(cwd) + R"(","gitBranch":")" + std::string(branch) +
         R"(","entrypoint":")" + std::string(entry) + R"(","message":{"role":"user","content":"hi"}})";
}

// Builds a codex session_meta line whose payload id is what session_index entries match. A
// non-empty git argument is spliced in raw as the value of "git", so callers must pass JSON object
// text.
std::string codex_meta(std::string_view id, const fs::path& cwd, std::string_view originator,
                       std::string_view git = "") {
  std::string line = R"({"timestamp":"2027-01-15T07:59:00Z","type":"session_meta","payload":{"id":")" +
                     std::string(id) + R"(","cwd":")" + json_path(cwd) + R"(","originator":")" +
                     std::string(originator) + "\"";
  if (!git.empty()) line += ",\"git\":" + std::string(git);
  return line + "}}";
}

// A minimal .git/config holding only an origin remote. The expected sessions show the remote
// reduced to host and path, with the scheme, the user, the scp-style colon and the .git suffix
// gone.
std::string git_config(std::string_view url) { return "[remote \"origin\"]\n\turl = " + std::string(url) + "\n"; }

// Each test gets a fresh temporary home with three repositories under home/code, each with an
// origin remote, plus app/src so a session can start below a repository root. The cache is a
// member, so successive scan() calls in one test share it; the caching tests depend on that.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = dir.path() / "home";
    code = home / "code";
    claude = home / ".claude" / "projects";
    codex = home / ".codex";
    write_file(code / "app/.git/config", git_config("git@github.com:acme/app.git"));
    write_file(code / "web/.git/config", git_config("https://gitlab.example.com/team/web.git"));
    write_file(code / "api/.git/config", git_config("ssh://git@ssh.dev.azure.com/v3/org/proj/api"));
    fs::create_directories(code / "app/src");
  }

  // No configured claude folder or codex home, so only the defaults under home are used:
  // home/.claude/projects and home/.codex, as the LogRoots table shows.
  agents::LogRoots roots() const { return agents::log_roots(home, std::nullopt, std::nullopt); }
  // now defaults to kNow. Passing a later time ages the files and the cached git facts without
  // touching any file times.
  std::vector<AgentSession> scan(std::int64_t now = kNow) { return agents::scan(cache, roots(), home, now); }

  // Codex rollouts live under sessions/YYYY/MM/DD; ymd is passed with slashes, so it forms three
  // nested folders.
  fs::path codex_day(std::string_view ymd) const { return codex / "sessions" / ymd; }

  TempDir dir;
  fs::path home, code, claude, codex;
  agents::ScanCache cache;
};

TEST_F(ScanTest, FindsTheSessionsOfBothAgentsInOrder) {
  const auto project = claude / "-home-code-app";
  // This log has a summary, an ai-title and a custom-title. The expected title Fix login shows
  // that the custom title wins over the other two.
  write_file(
      project / "s-app.jsonl",
      jsonl({R"({"type":"summary","summary":"Old summary"})", claude_user(code / "app/src"),
             R"({"type":"ai-title","aiTitle":"AI title"})", R"({"type":"custom-title","customTitle":"Fix login"})"}),
      kNow - minutes(1));
  // Written 11 minutes ago, but a subagent wrote 2 minutes ago.
  write_file(
      project / "s-web.jsonl",
      jsonl({claude_user(code / "web", "claude-vscode", "feature/x"), R"({"type":"summary","summary":"Web work"})"}),
      kNow - minutes(11));
  // The subagent file is newer than its parent log, so s-web takes kNow-2min as its time and
  // counts as recent even though the log itself is 11 minutes old.
  write_file(project / "s-web/subagents/agent-1.jsonl", "{}\n", kNow - minutes(2));
  // The sdk-ts entrypoint is missing from the expected list, so such sessions are dropped even
  // though the log is fresh and names a repository.
  write_file(project / "s-sdk.jsonl", jsonl({claude_user(code / "app", "sdk-ts")}), kNow - minutes(1));
  // There is no user line, so no cwd is known and the session is dropped.
  write_file(project / "s-nocwd.jsonl", jsonl({R"({"type":"summary","summary":"x"})"}), kNow - minutes(1));
  // At 20 minutes old this log is outside the ten-minute window.
  write_file(project / "s-old.jsonl", jsonl({claude_user(code / "app")}), kNow - minutes(20));
  // The content is valid and the file is fresh, but the name does not end in .jsonl, so it is
  // ignored.
  write_file(project / "notes.txt", claude_user(code / "app"), kNow);

  // Yesterday's date folder is scanned as well. The git block in its meta line supplies both the
  // branch and the remote that appear in the result.
  write_file(codex_day("2027/01/14") / "rollout-2027-01-14T23-00-00-y.jsonl",
             jsonl({codex_meta("cx-y", code / "api", "codex_vscode",
                               R"({"branch":"feat","repository_url":"https://github.com/acme/api-mirror.git"})"),
                    R"({"type":"turn_context","payload":{"cwd":")" + json_path(code / "api") + R"("}})"}),
             kNow - minutes(3));
  // codex_cli_rs maps to command_line. With no git block the branch stays nullopt, while the
  // remote still comes from the repository's config.
  write_file(codex_day("2027/01/15") / "rollout-2027-01-15T07-00-00-t.jsonl",
             jsonl({codex_meta("cx-t", code / "web", "codex_cli_rs")}), kNow - minutes(1));
  // The codex_exec originator does not appear in the result.
  write_file(codex_day("2027/01/15") / "rollout-2027-01-15T07-10-00-exec.jsonl",
             jsonl({codex_meta("cx-exec", code / "web", "codex_exec")}), kNow - minutes(1));
  // This file sits in today's folder but is not named rollout-*, so it is ignored.
  write_file(codex_day("2027/01/15") / "notes.jsonl", jsonl({codex_meta("cx-n", code / "web", "codex-tui")}),
             kNow - minutes(1));
  // At 30 minutes old this rollout is outside the window.
  write_file(codex_day("2027/01/15") / "rollout-old.jsonl", jsonl({codex_meta("cx-old", code / "web", "codex-tui")}),
             kNow - minutes(30));
  // Tomorrow's folder is read too. The relative cwd yields the project name proj from its last
  // component, but no repository, remote or branch.
  write_file(codex_day("2027/01/16") / "rollout-tomorrow.jsonl",
             jsonl({codex_meta("cx-tm", "relative/proj", "codex-tui")}), kNow - minutes(5));
  // A folder two days back is not scanned, so this one-minute-old rollout is never found.
  write_file(codex_day("2027/01/13") / "rollout-2days.jsonl", jsonl({codex_meta("cx-2d", code / "web", "codex-tui")}),
             kNow - minutes(1));
  // cx-t appears twice, and the expected title Renamed shows the later entry wins; it is later
  // both by line and by updated_at. The index's own age of 40 minutes does not keep it from being
  // used.
  write_file(codex / "session_index.jsonl",
             jsonl({R"({"id":"cx-t","thread_name":"Old name","updated_at":"2027-01-15T07:00:00Z"})",
                    R"({"id":"cx-y","thread_name":"Yesterday's thread","updated_at":"2027-01-14T23:00:00Z"})",
                    R"({"id":"cx-t","thread_name":"Renamed","updated_at":"2027-01-15T07:30:00Z"})"}),
             kNow - minutes(40));

  auto sessions = scan();
  ASSERT_EQ(sessions.size(), 5u);
  // Claude Code first (one folder: its listing order is the file system's),
  // then Codex by date folder: yesterday, today, tomorrow.
  std::sort(sessions.begin(), sessions.begin() + 2, [](const auto& a, const auto& b) { return a.id < b.id; });
  // Fields in order: id, cwd, title, project name, remote, repository root, branch, time and kind.
  // s-app shows that cwd can sit below the repository root: app/src lies under app.
  const std::vector<AgentSession> expected = {
      {"s-app", (code / "app/src").string(), "Fix login", "app", "github.com/acme/app", (code / "app").string(), "main",
       kNow - minutes(1), AgentKind::command_line},
      {"s-web", (code / "web").string(), "Web work", "web", "gitlab.example.com/team/web", (code / "web").string(),
       "feature/x", kNow - minutes(2), AgentKind::editor_extension},
      // The remote recorded in the log wins over the repository's own.
      {"cx-y", (code / "api").string(), "Yesterday's thread", "api", "github.com/acme/api-mirror",
       (code / "api").string(), "feat", kNow - minutes(3), AgentKind::editor_extension},
      {"cx-t", (code / "web").string(), "Renamed", "web", "gitlab.example.com/team/web", (code / "web").string(),
       std::nullopt, kNow - minutes(1), AgentKind::command_line},
      {"cx-tm", "relative/proj", std::nullopt, "proj", std::nullopt, std::nullopt, std::nullopt, kNow - minutes(5),
       AgentKind::command_line},
  };
  EXPECT_EQ(sessions, expected);
}

TEST_F(ScanTest, UnchangedFilesAreNotReadAgain) {
  const auto log = claude / "p" / "s1.jsonl";
  write_file(log, jsonl({claude_user(code / "app")}), kNow - minutes(1));
  const auto rollout = codex_day("2027/01/15") / "rollout-a.jsonl";
  write_file(rollout, jsonl({codex_meta("cx", code / "web", "codex-tui")}), kNow - minutes(1));
  const auto index = codex / "session_index.jsonl";
  write_file(index, jsonl({R"({"id":"cx","thread_name":"One"})"}), kNow - minutes(50));

  // The first scan reads both logs and the index once each, and looks up git facts once per
  // repository, here app and web.
  const auto first = scan();
  EXPECT_EQ(cache.stats.log_reads, 2u);
  EXPECT_EQ(cache.stats.index_reads, 1u);
  EXPECT_EQ(cache.stats.git_lookups, 2u);

  // Five seconds on, nothing has changed on disk, so the result is equal and every counter stays
  // where it was.
  const auto second = scan(kNow + 5'000);
  EXPECT_EQ(second, first);
  EXPECT_EQ(cache.stats.log_reads, 2u);
  EXPECT_EQ(cache.stats.index_reads, 1u);
  EXPECT_EQ(cache.stats.git_lookups, 2u);

  // A new size is a new version: only that file is read again.
  write_file(log, jsonl({claude_user(code / "app"), R"({"type":"custom-title","customTitle":"Now titled"})"}),
             kNow - minutes(1));
  // So is a new time at the same size.
  write_file(index, jsonl({R"({"id":"cx","thread_name":"Two"})"}), kNow - minutes(49));
  // The log changed size, while the index kept its size (Two is as long as One) and changed only
  // its time. Each is read again, and the git facts stay cached.
  const auto third = scan(kNow + 10'000);
  EXPECT_EQ(cache.stats.log_reads, 3u);
  EXPECT_EQ(cache.stats.index_reads, 2u);
  EXPECT_EQ(cache.stats.git_lookups, 2u);
  ASSERT_EQ(third.size(), 2u);
  // Claude sessions come before codex ones, so index 0 is the claude log and index 1 is the codex
  // rollout.
  EXPECT_EQ(third[0].title, "Now titled");
  EXPECT_EQ(third[1].title, "Two");
}

TEST_F(ScanTest, WhatAnEarlierReadFoundSurvivesALaterOne) {
  const auto log = claude / "p" / "s1.jsonl";
  write_file(log, jsonl({claude_user(code / "app"), R"({"type":"summary","summary":"First"})"}), kNow - minutes(1));
  ASSERT_EQ(scan().size(), 1u);
  // Rewritten without the lines that named the folder: the folder stays known.
  write_file(log, jsonl({R"({"type":"summary","summary":"Second"})"}), kNow - minutes(1));
  // The second read finds no cwd, yet the cwd from the first read is kept; the title, however,
  // follows the new content.
  const auto sessions = scan();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].cwd, (code / "app").string());
  EXPECT_EQ(sessions[0].title, "Second");
}

TEST_F(ScanTest, CacheKeepsOnlyRecentFilesAndFreshGitFacts) {
  const auto a = claude / "p" / "a.jsonl";
  const auto b = claude / "p" / "b.jsonl";
  write_file(a, jsonl({claude_user(code / "app")}), kNow - minutes(1));
  write_file(b, jsonl({claude_user(code / "web")}), kNow - minutes(9));
  EXPECT_EQ(scan().size(), 2u);
  // Both logs are inside the ten-minute window, so the cache holds one entry per file.
  EXPECT_EQ(cache.files.size(), 2u);
  EXPECT_EQ(cache.stats.git_lookups, 2u);

  // Two minutes on, b is older than ten minutes: gone from the list and the cache.
  EXPECT_EQ(scan(kNow + minutes(2)).size(), 1u);
  // At kNow+2min, b is 11 minutes old and is removed from the cache as well, not just from the
  // result. Entries are keyed by the native path.
  EXPECT_EQ(cache.files.size(), 1u);
  EXPECT_TRUE(cache.files.contains(a.native()));
  // a's git facts were stamped at kNow and are two minutes old, so they are reused.
  EXPECT_EQ(cache.stats.git_lookups, 2u);

  // Git facts are worked out again once they are more than ten minutes old.
  set_mtime(a, kNow + minutes(10));
  write_file(code / "app/.git/config", git_config("git@github.com:acme/renamed.git"));
  auto sessions = scan(kNow + minutes(11));
  ASSERT_EQ(sessions.size(), 1u);
  // Facts stamped at kNow are 11 minutes old at kNow+11min, so they are looked up again (count 3)
  // and the renamed remote shows up.
  EXPECT_EQ(cache.stats.git_lookups, 3u);
  EXPECT_EQ(sessions[0].remote, "github.com/acme/renamed");

  // A clock set back leaves no git facts stamped in the future.
  fs::remove(b);
  // a is set one minute before the new now, so it is still recent.
  set_mtime(a, kNow - minutes(61));
  sessions = scan(kNow - minutes(60));
  // The new now, kNow-60min, lies before the kNow+11min stamp on the cached facts, so they are
  // looked up again rather than treated as fresh.
  EXPECT_EQ(cache.stats.git_lookups, 4u);
}

TEST_F(ScanTest, SessionIndexIsReadOnlyForCodexAndKeptWhenItVanishes) {
  write_file(codex / "session_index.jsonl", jsonl({R"({"id":"cx","thread_name":"Named"})"}), kNow - minutes(50));
  write_file(claude / "p" / "s1.jsonl", jsonl({claude_user(code / "app")}), kNow - minutes(1));
  // Only a claude log exists; with no codex rollout the index is not read.
  scan();
  EXPECT_EQ(cache.stats.index_reads, 0u);

  write_file(codex_day("2027/01/15") / "rollout-a.jsonl", jsonl({codex_meta("cx", code / "web", "codex-tui")}),
             kNow - minutes(1));
  // Once a codex session exists the index is read and its name becomes the title. The codex
  // session is last in the list.
  EXPECT_EQ(scan().back().title, "Named");
  EXPECT_EQ(cache.stats.index_reads, 1u);

  // Removing the index causes no read and does not drop the name already cached.
  fs::remove(codex / "session_index.jsonl");
  EXPECT_EQ(scan().back().title, "Named");
  EXPECT_EQ(cache.stats.index_reads, 1u);
}

TEST_F(ScanTest, DamagedAndStrangeLogsNeverStopTheScan) {
  const auto p = claude / "p";
  const std::string good = claude_user(code / "app") + "\n";
  std::string binary;
  // Fills 4096 bytes computed from i, with no JSON shape.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131 + 7) % 256));
  std::string huge_with_head = good;  // 3 MB: the folder is named in the head
  huge_with_head.append(3'000'000, 'x');
  huge_with_head += "\n";
  std::string huge_middle(1'000'000, ' ');  // named only in the unread middle
  // The only good line is buried under 1 MB before and 1 MB after it, more than the read head and
  // tail cover, so it is expected to be missed.
  huge_middle += "\n" + good + std::string(1'000'000, ' ') + "\n";
  std::string invalid_utf8_inside = good;  // a cut character inside the message text
  // Inserts a lone 0xC3 between h and i of "hi": find lands on the opening quote, and +2 skips the
  // quote and h. A cut character inside a string must not discard the line.
  invalid_utf8_inside.insert(invalid_utf8_inside.find("\"hi\"") + 2, "\xc3");
  std::string huge_tail(2'000'000, '\n');  // named in the tail
  huge_tail += good;

  struct Case {
    const char* id;
    std::string content;
    bool found;
  };
  // found says whether the file's stem should be among the session ids. truncated-line fails
  // because its only line is cut, while good-then-truncated passes because one whole good line is
  // enough.
  const Case cases[] = {
      {"binary", binary, false},
      {"binary-then-good", binary + "\n" + good, true},
      {"empty", "", false},
      {"truncated-line", good.substr(0, good.size() / 2), false},
      {"good-then-truncated", good + good.substr(0, 20), true},
      {"invalid-json-lines", "{\n}}}\n[1,2\n" + good + "{\"type\":\n", true},
      {"invalid-utf8", "\xff\xfe\xfd\n" + invalid_utf8_inside, true},
      {"nul-bytes", std::string("\0\0\0\n", 4) + good, true},
      {"huge-with-head", huge_with_head, true},
      {"huge-middle", huge_middle, false},
      {"huge-tail", huge_tail, true},
      {"deep-nesting", std::string(100'000, '[') + "\n" + good, true},
  };
  // Every case is one minute old, so content alone decides whether it is found.
  for (const auto& c : cases) write_file(p / (std::string(c.id) + ".jsonl"), c.content, kNow - minutes(1));
#ifndef _WIN32  // fifos and links are POSIX files
  // A fifo named like a log. The test only passes if the scan returns with it present and does not
  // list it.
  ASSERT_EQ(::mkfifo((p / "fifo.jsonl").c_str(), 0600), 0);
  // A dangling link and, below, a folder named .jsonl: neither may yield a session or stop the
  // scan.
  fs::create_symlink(p / "nowhere.jsonl", p / "dangling.jsonl");
#endif
  fs::create_directory(p / "folder.jsonl");

  // Ids are compared as sorted sets, because listing order is the file system's.
  const auto sessions = scan();
  std::vector<std::string> ids;
  for (const auto& s : sessions) ids.push_back(s.id);
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    if (c.found) expected.emplace_back(c.id);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
}

TEST_F(ScanTest, CandidatesFollowTheTimeAndFolderRules) {
  const auto p = claude / "proj";
  // t is 11 minutes old, outside the window, so each of these logs can qualify only through a
  // newer file in its subagents tree.
  const auto t = kNow - minutes(11);
  write_file(p / "sub2.jsonl", "", t);
  // Two levels below subagents still counts, so sub2 takes kNow-2min.
  write_file(p / "sub2/subagents/a/b/two-down.jsonl", "", kNow - minutes(2));
  write_file(p / "sub3.jsonl", "", t);
  // Three levels below is too deep, so sub3 keeps its own time and is dropped.
  write_file(p / "sub3/subagents/a/b/c/three-down.jsonl", "", kNow - minutes(2));
  write_file(p / "sublink.jsonl", "", t);
  write_file(dir.path() / "outside/fresh.jsonl", "", kNow - minutes(1));
  // sublink's only fresh file is reached through a folder link, which is not followed, so sublink
  // is dropped.
  fs::create_directories(p / "sublink/subagents");
#ifndef _WIN32
  fs::create_directory_symlink(dir.path() / "outside", p / "sublink/subagents/linked");
#endif
  write_file(p / "own.jsonl", "", kNow - minutes(3));
  write_file(p / "own/subagents/older.jsonl", "", kNow - minutes(8));  // older than the log: the log's time
  write_file(p / "edge.jsonl", "", kNow - minutes(10));                // exactly ten minutes: still recent
  // An upper-case extension does not count.
  write_file(p / "x.JSONL", "", kNow);
  // A bare .jsonl with an empty stem is not a log.
  write_file(p / ".jsonl", "", kNow);
  // A linked project folder is not entered; a loose file in the root is no log.
#ifndef _WIN32
  fs::create_directory_symlink(dir.path() / "outside", claude / "linked-project");
#endif
  write_file(claude / "loose.jsonl", "", kNow);

  // candidates works from listings and times alone; the files are empty, yet three of them
  // qualify.
  auto found = agents::detail::candidates(roots(), kNow);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  // Each candidate holds the path, the source, the file stem as id, and the later of the log's
  // time and its subagent files' times.
  const std::vector<Candidate> expected = {
      {p / "edge.jsonl", Source::claude, "edge", kNow - minutes(10)},
      {p / "own.jsonl", Source::claude, "own", kNow - minutes(3)},
      {p / "sub2.jsonl", Source::claude, "sub2", kNow - minutes(2)},
  };
  EXPECT_EQ(found, expected);
}

TEST(CodexDayFolder, UtcDatesAcrossMonthAndYear) {
  struct Case {
    std::int64_t instant;
    const char* folder;
  };
  // Dates are UTC, so the last millisecond before the year turns still lands in 2026/12/31. A leap
  // day and the epoch start are checked too.
  const Case cases[] = {
      {kNow, "/c/sessions/2027/01/15"},
      {1'798'761'599'999, "/c/sessions/2026/12/31"},  // the last millisecond of 2026
      {1'798'761'600'000, "/c/sessions/2027/01/01"},
      {951'782'400'000, "/c/sessions/2000/02/29"},
      {0, "/c/sessions/1970/01/01"},
  };
  for (const auto& c : cases) {
    // The folder is root/sessions/YYYY/MM/DD, with month and day zero-padded.
    EXPECT_EQ(agents::detail::codex_day_folder("/c", c.instant), fs::path(c.folder)) << c.instant;
  }
}

TEST(LogRoots, Table) {
  struct Case {
    const char* name;
    std::optional<fs::path> claude_dir, codex_home;
    std::vector<fs::path> claude;
    fs::path codex;
  };
  // A configured claude folder gets projects appended and comes before the home default, and is
  // listed once if it equals home/.claude. An empty path counts as unset. A codex home replaces
  // home/.codex instead of adding to it.
  const Case cases[] = {
      {"defaults", std::nullopt, std::nullopt, {"/h/.claude/projects"}, "/h/.codex"},
      {"configured folder first", "/cfg", "/cx", {"/cfg/projects", "/h/.claude/projects"}, "/cx"},
      {"the same folder once", "/h/.claude", std::nullopt, {"/h/.claude/projects"}, "/h/.codex"},
      {"empty values count as unset", fs::path(), fs::path(), {"/h/.claude/projects"}, "/h/.codex"},
  };
  for (const auto& c : cases) {
    const auto roots = agents::log_roots("/h", c.claude_dir, c.codex_home);
    EXPECT_EQ(roots.claude, c.claude) << c.name;
    EXPECT_EQ(roots.codex, c.codex) << c.name;
  }
}

TEST_F(ScanTest, ConfiguredClaudeFolderComesFirst) {
  const auto config = dir.path() / "claude-config";
  write_file(claude / "p" / "from-home.jsonl", jsonl({claude_user(code / "app")}), kNow - minutes(1));
  write_file(config / "projects/p" / "from-config.jsonl", jsonl({claude_user(code / "web")}), kNow - minutes(1));
  // Sessions from the configured folder's projects come before those from the home default,
  // whatever their names.
  const auto sessions = agents::scan(cache, agents::log_roots(home, config, std::nullopt), home, kNow);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].id, "from-config");
  EXPECT_EQ(sessions[1].id, "from-home");
}

// The environment is the process's: restore what the test changes.
class EnvTest : public ::testing::Test {
 protected:
  // Records each variable, with nullopt when unset, so TearDown can tell an unset variable from an
  // empty one.
  void SetUp() override {
    for (const char* name : {"HOME", "CLAUDE_CONFIG_DIR", "CODEX_HOME"}) {
      const char* v = std::getenv(name);
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // Puts each variable back, or removes it if it was unset, so later tests in the process see the
  // environment as it was.
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        support::set_env(name, *value);
      } else {
        support::unset_env(name);
      }
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(EnvTest, HomeMustBeAnAbsolutePath) {
  support::set_env("HOME", "/home/someone");
  // home_folder accepts only an absolute HOME; a relative, empty or unset HOME all give nullopt.
  EXPECT_EQ(agents::home_folder(), fs::path("/home/someone"));
  support::set_env("HOME", "relative/home");
  EXPECT_EQ(agents::home_folder(), std::nullopt);
  support::set_env("HOME", "");
  EXPECT_EQ(agents::home_folder(), std::nullopt);
  support::unset_env("HOME");
  EXPECT_EQ(agents::home_folder(), std::nullopt);
}

TEST_F(EnvTest, AgentFoldersFollowTheirVariables) {
  support::set_env("CLAUDE_CONFIG_DIR", "/cfg/claude");
  support::set_env("CODEX_HOME", "/cfg/codex");
  // The one-argument log_roots reads CLAUDE_CONFIG_DIR and CODEX_HOME and gives what the
  // three-argument form gives for those values.
  auto roots = agents::log_roots("/h");
  EXPECT_EQ(roots.claude, (std::vector<fs::path>{"/cfg/claude/projects", "/h/.claude/projects"}));
  EXPECT_EQ(roots.codex, fs::path("/cfg/codex"));
  support::unset_env("CLAUDE_CONFIG_DIR");
  support::unset_env("CODEX_HOME");
  roots = agents::log_roots("/h");
  EXPECT_EQ(roots.claude, (std::vector<fs::path>{"/h/.claude/projects"}));
  EXPECT_EQ(roots.codex, fs::path("/h/.codex"));
}

}  // namespace
