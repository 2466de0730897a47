/*
 * Checks how a program path is written into a login autostart entry and into a Windows Run value.
 * The cases show the path's quoting rule: a path that is empty, or that holds a blank, a dollar
 * sign or a double quote, gets wrapped in double quotes. A percent sign is doubled. The entry
 * launches the program with a --hidden argument.
 */
#include <gtest/gtest.h>

#include "shell/autostart.hpp"

namespace {

TEST(Autostart, ExecArgumentQuoting) {
  // Each pair is input and expected output. A blank forces quotes. "100%" becomes "100%%". The
  // expected text for "$" and for each inner quote carries two backslashes in front of it, and the
  // path gets wrapped in quotes. An empty path becomes two quote characters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/opt/vemlo/vemlo-desktop", "/opt/vemlo/vemlo-desktop"},
      {"/home/a b/vemlo-desktop", "\"/home/a b/vemlo-desktop\""},
      {"/x/100%/v", "/x/100%%/v"},
      {"/x/$HOME/v", "\"/x/\\\\$HOME/v\""},
      {"/x/\"q\"/v", "\"/x/\\\\\"q\\\\\"/v\""},
      {"", "\"\""},
  };
  // Streaming the input path makes a failing case name itself.
  for (const auto& [arg, want] : cases) EXPECT_EQ(shell::desktop_exec_arg(arg), want) << arg;
}

// The exact Exec and Name lines are searched with their surrounding newlines, so each must stand
// on a line of its own.
TEST(Autostart, EntryRunsTheProgramHidden) {
  const auto e = shell::autostart_entry("/opt/v/vemlo-desktop", "vemlo Desktop", "c");
  EXPECT_TRUE(e.starts_with("[Desktop Entry]\nType=Application\n"));
  EXPECT_NE(e.find("\nName=vemlo Desktop\n"), std::string::npos);
  EXPECT_NE(e.find("\nExec=/opt/v/vemlo-desktop --hidden\n"), std::string::npos);
}

// Windows splits an unquoted path at its first blank and would run "C:\Program".
TEST(Autostart, RunValueQuotesThePathAndAddsHidden) {
  // Both paths get quoted even when, like "D:\v.exe", they hold no blank, so the rule does not
  // depend on content.
  const std::pair<const char*, const char*> cases[] = {
      {R"(C:\Users\a\AppData\Local\Programs\vemlo Desktop\vemlo-desktop.exe)",
       R"("C:\Users\a\AppData\Local\Programs\vemlo Desktop\vemlo-desktop.exe" --hidden)"},
      {R"(D:\v.exe)", R"("D:\v.exe" --hidden)"},
  };
  for (const auto& [program, want] : cases) EXPECT_EQ(shell::run_entry_command(program), want);
}

}  // namespace
