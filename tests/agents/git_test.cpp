// Repository, root and remote of working folders, from real .git trees.
#include <string>

#include <gtest/gtest.h>

#include "agents/agents.hpp"
#include "tree.hpp"

namespace {

using namespace agents_test;
using agents::GitInfo;

std::string config_with(const std::string& url) {
  return "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = " + url +
         "\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n";
}

class GitInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = dir.path() / "home";
    const auto code = home / "code";
    write_file(code / "app/.git/config", config_with("git@github.com:acme/app.git"));
    write_file(code / "app/src/deep/file.txt", "");
    write_file(code / "web/.git/config", config_with("https://gitlab.example.com/team/web.git/"));
    write_file(code / "azure/.git/config", config_with("ssh://git@ssh.dev.azure.com/v3/org/proj/repo"));
    // A linked worktree inside its main checkout, as "git worktree add" makes it.
    write_file(code / "main/.git/config", config_with("git@codehost:acme/main.git"));
    write_file(code / "main/.git/worktrees/x/commondir", "../..\n");
    write_file(code / "main/wt/.git", "gitdir: ../.git/worktrees/x\n");
    // A submodule: its ".git" file names an absolute folder without "commondir".
    write_file(code / "super/.git/modules/sub/config", config_with("https://github.com/acme/sub"));
    write_file(code / "super/sub/.git", "gitdir: " + (code / "super/.git/modules/sub").string() + "\r\n");
    write_file(code / "broken/.git", "not a pointer\n");
    write_file(code / "plain/.git/config", "[core]\n\tbare = false\n");
    fs::create_directories(dir.path() / "elsewhere/proj");
    fs::create_directories(dir.path() / "store/linked/.git");
    write_file(dir.path() / "store/linked/.git/config", config_with("git@host:me/linked.git"));
    fs::create_directories(code / "linked");
#ifndef _WIN32  // the Windows runs make no links
    fs::create_directory_symlink(dir.path() / "store/linked/.git", code / "linked/.git");
#endif
    // A dotfiles repository in the home folder itself is never taken.
    write_file(home / ".git/config", config_with("git@github.com:me/dotfiles.git"));
    fs::create_directories(code / "loose");
  }

  GitInfo info(const fs::path& cwd) { return agents::git_info(cwd.string(), home, kNow); }
  GitInfo repo_at(const fs::path& root, std::optional<std::string> remote) {
    // The folder as the scanner gives it: in the system's own separators.
    return {root.filename().string(), std::move(remote), fs::path(root).make_preferred().string(), kNow};
  }

  TempDir dir;
  fs::path home;
};

TEST_F(GitInfoTest, Table) {
  const auto code = home / "code";
  struct Case {
    const char* name;
    fs::path cwd;
    GitInfo expected;
  };
  const Case cases[] = {
      {"scp-like remote, from a folder deep inside", code / "app/src/deep",
       repo_at(code / "app", "github.com/acme/app")},
      {"https remote", code / "web", repo_at(code / "web", "gitlab.example.com/team/web")},
      {"ssh remote", code / "azure", repo_at(code / "azure", "dev.azure.com/org/proj/repo")},
      {"worktree through commondir", code / "main/wt", repo_at(code / "main/wt", "codehost/acme/main")},
      {"submodule with an absolute gitdir", code / "super/sub", repo_at(code / "super/sub", "github.com/acme/sub")},
      {"a .git file without gitdir", code / "broken", repo_at(code / "broken", std::nullopt)},
      {"no remote in the config", code / "plain", repo_at(code / "plain", std::nullopt)},
#ifndef _WIN32
      {"a linked .git folder is followed", code / "linked", repo_at(code / "linked", "host/me/linked")},
#endif
      {"a folder that no longer exists", code / "app/gone/away", repo_at(code / "app", "github.com/acme/app")},
      {"a trailing separator", fs::path((code / "web").string() + "/"),
       repo_at(code / "web", "gitlab.example.com/team/web")},
      {"below home without a repository", code / "loose", {"loose", std::nullopt, std::nullopt, kNow}},
      {"the home folder itself", home, {"home", std::nullopt, std::nullopt, kNow}},
      {"outside home and any repository", dir.path() / "elsewhere/proj", {"proj", std::nullopt, std::nullopt, kNow}},
      {"a relative folder", "some/rel/proj", {"proj", std::nullopt, std::nullopt, kNow}},
      {"the root", "/", {std::nullopt, std::nullopt, std::nullopt, kNow}},
      {"a dot inside a repository", code / "app/src/.", repo_at(code / "app", "github.com/acme/app")},
      {"a dot at the repository", code / "web/.", repo_at(code / "web", "gitlab.example.com/team/web")},
      {"through home as home/.", home / "./loose", {"loose", std::nullopt, std::nullopt, kNow}},
      {"up to home through ..", code / "..", {"home", std::nullopt, std::nullopt, kNow}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(info(c.cwd), c.expected) << c.name;
  }
}

TEST_F(GitInfoTest, ANulInTheFolderNamesNoFolderAtAll) {
  // The system would read the name only up to the NUL: "app" and its repository.
  const std::string cwd = (home / "code/app").string() + std::string(1, '\0') + "/no/such/proj";
  const GitInfo got = agents::git_info(cwd, home, kNow);
  EXPECT_FALSE(got.root);
  EXPECT_FALSE(got.remote);
}

}  // namespace
