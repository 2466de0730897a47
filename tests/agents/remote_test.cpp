// Remote URLs and the remote chosen from a git configuration.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "agents/agents.hpp"

namespace {

using agents::normalize_remote;

struct RemoteCase {
  const char* input;
  std::optional<std::string> expected;
};

TEST(NormalizeRemote, Table) {
  const std::string long_path(400, 'a');
  const RemoteCase cases[] = {
      {"git@codehost:acme/widgets.git", "codehost/acme/widgets"},
      {"https://github.com/acme/widgets/", "github.com/acme/widgets"},
      {"ssh://git@ssh.dev.azure.com/v3/acme/proj/repo", "dev.azure.com/acme/proj/repo"},
      {"git@ssh.dev.azure.com:v3/acme/proj/repo", "dev.azure.com/acme/proj/repo"},
      {"https://dev.azure.com/acme/proj/_git/repo", "dev.azure.com/acme/proj/_git/repo"},
      {"file:///C:/repos/x", std::nullopt},
      {"C:\\repos\\x", std::nullopt},
      {"codehost:acme/widgets", std::nullopt},
      {"/srv/git/widgets.git", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      // Credentials, port, query and fragment never reach the result.
      {"https://user:secret@github.com:8443/acme/w.git?x=1#frag", "github.com/acme/w"},
      {"ssh://git@github.com:22/acme/w.git", "github.com/acme/w"},
      {"git+ssh://git@github.com/acme/w", "github.com/acme/w"},
      {"  https://GitHub.com/Acme/Widgets.git \r\n", "github.com/Acme/Widgets"},
      {"https://github.com", "github.com"},
      {"https://ssh.example.com/r", "example.com/r"},
      // The path and host as a standard URL writer gives them.
      {"https://dev.azure.com/acme/My Project/_git/repo", "dev.azure.com/acme/My%20Project/_git/repo"},
      {"https://b\u00fccher.example/r\u00f6p", "xn--bcher-kva.example/r%C3%B6p"},
      {"https:\\\\github.com\\acme\\w", "github.com/acme/w"},
      // Trailing slashes go before ".git", and ".git" goes once.
      {"git@github.com:acme/w.git/", "github.com/acme/w"},
      {"https://github.com/acme/w.git.git", "github.com/acme/w.git"},
      {"git@host:", "host"},
      {"me@work@host:acme/w", "host/acme/w"},
      // A "/" before the colon, or "//" after it, is no short form.
      {"dir/git@host:acme/w", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_remote(c.input), c.expected) << c.input;
  }
}

TEST(NormalizeRemote, ClipsToThreeHundredUtf16Units) {
  const auto long_remote = normalize_remote("https://h.example/" + std::string(400, 'a'));
  ASSERT_TRUE(long_remote);
  EXPECT_EQ(*long_remote, "h.example/" + std::string(289, 'a') + "\xE2\x80\xA6");

  // A character outside the BMP takes two units and is never split.
  const std::string emoji = "\xF0\x9F\x98\x80";
  std::string path = "git@h:";
  for (int i = 0; i < 200; ++i) path += emoji;
  const auto clipped = normalize_remote(path);
  ASSERT_TRUE(clipped);
  // "h/" is two units; 148 emoji make 298, one more would pass 299.
  std::string want = "h/";
  for (int i = 0; i < 148; ++i) want += emoji;
  EXPECT_EQ(*clipped, want + "\xE2\x80\xA6");
}

struct ConfigCase {
  const char* name;
  const char* config;
  std::optional<std::string> expected;
};

TEST(ConfigRemoteUrl, Table) {
  const ConfigCase cases[] = {
      {"origin wins over an earlier remote",
       "[core]\n\tbare = false\n[remote \"upstream\"]\n\turl = git@up:acme/w.git\n"
       "[remote \"origin\"]\n\turl = https://github.com/me/w.git\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n",
       "https://github.com/me/w.git"},
      {"first remote without origin",
       "[remote \"upstream\"]\n  url = git@up:acme/w.git\n[remote \"fork\"]\n  url = git@fork:me/w.git\n",
       "git@up:acme/w.git"},
      {"only the first url of a remote counts",
       "[remote \"origin\"]\nurl = first\nurl = second\n[remote \"origin\"]\nurl = third\n", "first"},
      {"a remote's url may come in a later section",
       "[remote \"origin\"]\nfetch = x\n[remote \"upstream\"]\nurl = up\n[remote \"origin\"]\nurl = late\n", "late"},
      {"another section ends the remote", "[remote \"origin\"]\n[branch \"main\"]\nurl = not-a-remote\n", std::nullopt},
      {"url needs an equals sign after it", "[remote \"origin\"]\nurlx = wrong\npushurl = wrong\nurl\t  =\t right \n",
       "right"},
      {"no space needed", "[remote \"origin\"]\nurl=tight\n", "tight"},
      {"carriage returns are white space", "[remote \"origin\"]\r\n\turl = crlf\r\n", "crlf"},
      {"an empty remote name is a name", "[remote \"\"]\nurl = nameless\n", "nameless"},
      {"the header must be quoted", "[remote origin]\nurl = x\n", std::nullopt},
      {"url before any section", "url = x\n", std::nullopt},
      {"no remotes", "[core]\n\trepositoryformatversion = 0\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(agents::config_remote_url(c.config), c.expected) << c.name;
  }
}

}  // namespace
