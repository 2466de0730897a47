#include <gtest/gtest.h>

#include "shell/autostart.hpp"

namespace {

TEST(Autostart, ExecArgumentQuoting) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/opt/vemlo/vemlo-desktop", "/opt/vemlo/vemlo-desktop"},
      {"/home/a b/vemlo-desktop", "\"/home/a b/vemlo-desktop\""},
      {"/x/100%/v", "/x/100%%/v"},
      {"/x/$HOME/v", "\"/x/\\\\$HOME/v\""},
      {"/x/\"q\"/v", "\"/x/\\\\\"q\\\\\"/v\""},
      {"", "\"\""},
  };
  for (const auto& [arg, want] : cases) EXPECT_EQ(shell::desktop_exec_arg(arg), want) << arg;
}

TEST(Autostart, EntryRunsTheProgramHidden) {
  const auto e = shell::autostart_entry("/opt/v/vemlo-desktop", "vemlo Desktop", "c");
  EXPECT_TRUE(e.starts_with("[Desktop Entry]\nType=Application\n"));
  EXPECT_NE(e.find("\nName=vemlo Desktop\n"), std::string::npos);
  EXPECT_NE(e.find("\nExec=/opt/v/vemlo-desktop --hidden\n"), std::string::npos);
}

}  // namespace
