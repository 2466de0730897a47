// What single log lines contribute, and which front end an entry point names.
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "agents/detail.hpp"

namespace {

using agents::AgentKind;
using agents::FileRecord;
using agents::detail::apply_line;
using agents::detail::kind_of;
using agents::detail::Source;

struct KindCase {
  Source source;
  std::optional<std::string> entry_point;
  std::optional<AgentKind> expected;
};

TEST(KindOf, Table) {
  const KindCase cases[] = {
      {Source::claude, std::nullopt, AgentKind::command_line},
      {Source::claude, "cli", AgentKind::command_line},
      {Source::claude, "CLI", AgentKind::command_line},
      {Source::claude, "claude-vscode", AgentKind::editor_extension},
      {Source::claude, "claude-desktop", AgentKind::desktop_app},
      {Source::claude, "jetbrains-plugin", AgentKind::editor_extension},
      {Source::claude, "claude-ide", AgentKind::editor_extension},
      {Source::claude, "desktop-vscode", AgentKind::desktop_app},  // "desktop" is tested first
      {Source::claude, "sdk-ts", std::nullopt},
      {Source::claude, "sdk-cli", std::nullopt},  // only exactly "cli" is the terminal
      {Source::codex, std::nullopt, AgentKind::command_line},
      {Source::codex, "codex-tui", AgentKind::command_line},
      {Source::codex, "codex_cli_rs", AgentKind::command_line},
      {Source::codex, "codex_vscode", AgentKind::editor_extension},
      {Source::codex, "codex_exec", std::nullopt},
      {Source::codex, "vscode_exec", AgentKind::editor_extension},  // "vscode" is tested first
      {Source::codex, "exec-cli", std::nullopt},                    // "exec" before "cli"
      {Source::codex, "my-cli-tool", AgentKind::command_line},
      {Source::codex, "Fancy_TUI", AgentKind::command_line},
      {Source::codex, "codex_desktop", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kind_of(c.source, c.entry_point), c.expected)
        << (c.source == Source::claude ? "claude " : "codex ") << c.entry_point.value_or("(none)");
  }
}

FileRecord after(Source source, const std::vector<std::string>& lines, FileRecord start = {}) {
  for (const auto& l : lines) apply_line(source, start, l);
  return start;
}

struct LineCase {
  const char* name;
  std::vector<std::string> lines;
  FileRecord expected;
};

TEST(ApplyLine, ClaudeCode) {
  const LineCase cases[] = {
      {"user line sets folder, branch, entry point",
       {R"({"type":"user","cwd":"/w/app","gitBranch":"main","entrypoint":"cli"})"},
       {.entry_point = "cli", .cwd = "/w/app", .branch = "main"}},
      {"a sidechain line changes nothing",
       {R"({"type":"assistant","cwd":"/w/app","gitBranch":"main"})",
        R"({"type":"user","isSidechain":true,"cwd":"/elsewhere","gitBranch":"side","entrypoint":"sdk"})"},
       {.cwd = "/w/app", .branch = "main"}},
      {"isSidechain false or not a boolean is applied",
       {R"({"type":"user","isSidechain":false,"cwd":"/a"})", R"({"type":"user","isSidechain":"true","cwd":"/b"})"},
       {.cwd = "/b"}},
      {"absent, empty or non-string values keep the earlier ones",
       {R"({"type":"user","cwd":"/w/app","gitBranch":"dev"})", R"({"type":"user","cwd":"   ","gitBranch":7})"},
       {.cwd = "/w/app", .branch = "dev"}},
      {"values are trimmed",
       {R"({"type":"user","cwd":"  /w/app\t","gitBranch":" x "})"},
       {.cwd = "/w/app", .branch = "x"}},
      {"titles",
       {R"({"type":"summary","summary":"Sum"})", R"({"type":"ai-title","aiTitle":"AI"})",
        R"({"type":"custom-title","customTitle":"Mine"})", R"({"type":"summary"})"},
       {.custom_title = "Mine", .ai_title = "AI", .summary = "Sum"}},
      {"lines that are not JSON objects with a string type are skipped",
       {"not json", R"({"type":"user","cwd":"/x")", R"({"type":1,"cwd":"/x"})", R"(["user"])", "", R"({"cwd":"/x"})",
        R"({"type":"user","cwd":"/y"} trailing)"},
       {}},
      {"a replaced byte inside a string keeps the line",
       {"{\"type\":\"user\",\"cwd\":\"/w/caf\xEF\xBF\xBD\"}"},
       {.cwd = "/w/caf\xEF\xBF\xBD"}},
      {"a trailing carriage return is white space", {"{\"type\":\"user\",\"cwd\":\"/w\"}\r"}, {.cwd = "/w"}},
      {"the first duplicate member is the one read",
       {R"({"type":"user","cwd":"/first","cwd":"/second"})"},
       {.cwd = "/first"}},
      {"other types change nothing", {R"({"type":"system","cwd":"/x","summary":"s"})"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(after(Source::claude, c.lines), c.expected) << c.name;
  }
}

TEST(ApplyLine, Codex) {
  const LineCase cases[] = {
      {"session header",
       {R"({"type":"session_meta","payload":{"id":"s-1","cwd":"/w/app","originator":"codex_cli_rs",)"
        R"("git":{"branch":"main","repository_url":"git@github.com:acme/app.git"}}})"},
       {.session_id = "s-1",
        .entry_point = "codex_cli_rs",
        .cwd = "/w/app",
        .branch = "main",
        .remote = "github.com/acme/app"}},
      {"session_id when id is missing",
       {R"({"type":"session_meta","payload":{"session_id":"s-2","cwd":"/w"}})"},
       {.session_id = "s-2", .cwd = "/w"}},
      {"only the first header with an id counts",
       {R"({"type":"session_meta","payload":{"id":"s-1","cwd":"/w/a"}})",
        R"({"type":"session_meta","payload":{"id":"s-9","cwd":"/w/b","originator":"x"}})"},
       {.session_id = "s-1", .cwd = "/w/a"}},
      {"a header without an id lets a later one apply",
       {R"({"type":"session_meta","payload":{"cwd":"/w/a","originator":"x"}})",
        R"({"type":"session_meta","payload":{"id":"s-3"}})"},
       {.session_id = "s-3"}},
      {"header fields are replaced even when absent; git only when present",
       {R"({"type":"turn_context","payload":{"cwd":"/w/early"}})",
        R"({"type":"session_meta","payload":{"id":"s-4","git":{}}})"},
       {.session_id = "s-4"}},
      {"turn context moves the folder",
       {R"({"type":"session_meta","payload":{"id":"s-5","cwd":"/w/a"}})",
        R"({"type":"turn_context","payload":{"cwd":"/w/b"}})", R"({"type":"turn_context","payload":{}})",
        R"({"type":"turn_context"})"},
       {.session_id = "s-5", .cwd = "/w/b"}},
      {"an unusable remote is none",
       {R"({"type":"session_meta","payload":{"id":"s-6","git":{"branch":"b","repository_url":"/local/path"}}})"},
       {.session_id = "s-6", .branch = "b"}},
      {"a payload that is no object", {R"({"type":"session_meta","payload":"x"})"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(after(Source::codex, c.lines), c.expected) << c.name;
  }
}

TEST(ApplyIndexLine, LaterOrEqualUpdateWins) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::unordered_map<std::string, agents::IndexEntry> expected;
  };
  const Case cases[] = {
      {"newer first keeps the first",
       {R"({"id":"a","thread_name":"First","updated_at":"2026-01-02T10:00:00Z"})",
        R"({"id":"a","thread_name":"Second","updated_at":"2026-01-01T09:00:00Z"})"},
       {{"a", {"2026-01-02T10:00:00Z", "First"}}}},
      {"equal keeps the later line",
       {R"({"id":"a","thread_name":"First","updated_at":"2026-01-02T10:00:00Z"})",
        R"({"id":"a","thread_name":"Second","updated_at":"2026-01-02T10:00:00Z"})"},
       {{"a", {"2026-01-02T10:00:00Z", "Second"}}}},
      {"absent updated_at is the empty text",
       {R"({"id":"a","thread_name":"Dated","updated_at":"2026"})", R"({"id":"a","thread_name":"Undated"})",
        R"({"id":"b","thread_name":"B1"})", R"({"id":"b","thread_name":"B2","updated_at":""})"},
       {{"a", {"2026", "Dated"}}, {"b", {"", "B2"}}}},
      {"lines without both texts are skipped",
       {R"({"id":"a"})", R"({"thread_name":"x"})", R"({"id":"","thread_name":"x"})", R"({"id":"a","thread_name":3})",
        "garbage", R"({"id":"c","thread_name":" C "})"},
       {{"c", {"", "C"}}}},
  };
  for (const auto& c : cases) {
    std::unordered_map<std::string, agents::IndexEntry> threads;
    for (const auto& l : c.lines) agents::detail::apply_index_line(threads, l);
    EXPECT_EQ(threads, c.expected) << c.name;
  }
}

}  // namespace
