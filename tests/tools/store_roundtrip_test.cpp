// The format tool is a door for reviewers and scripts: check it as a black box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/shell_command.hpp"
#include "support/temp_dir.hpp"

namespace {

// Runs the built tool on a temporary file and returns its exit status and output; VEMLO_BUILD_DIR
// must name the build tree that holds tests/store_roundtrip.
support::ShellRun run_tool(const std::string& mode, const std::string& content) {
  const char* build = std::getenv("VEMLO_BUILD_DIR");
  EXPECT_NE(build, nullptr);
  const support::TempDir dir("vemlo-roundtrip-");
  const auto file = dir / "input.json";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the tool opens it.
  std::ofstream(file, std::ios::binary) << content;
  return support::run_shell(std::string(build) + "/tests/store_roundtrip " + mode + " " + file.string());
}

TEST(StoreRoundtripTool, PrintsCanonicalBytesOrOneInvalidLine) {
  // Whitespace is dropped and every missing part of the state comes back with its default, for
  // example launchAtLogin true and agentContext true.
  auto ok = run_tool("state", " { \"prefs\" : { \"beta\" : true } } \n");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, R"({"tracker":{"open":null,"recent":null},"sessions":{"open":[],"carry":{}},)"
                    R"("prefs":{"paused":false,"privateApps":[],"launchAtLogin":true,"beta":true,"agentContext":true},)"
                    R"("connection":null,"pairing":null,"settings":null,"sync":{}})");

  auto outbox = run_tool("outbox", "[]");
  EXPECT_EQ(outbox.status, 0);
  EXPECT_EQ(outbox.out, "[]");

  // A span holding only an id does not read, so the tool must print one "invalid:" line and exit
  // 1.
  auto bad = run_tool("day", "[{\"id\":1}]");
  EXPECT_EQ(bad.status, 1);
  ASSERT_GT(bad.out.size(), 9u);
  EXPECT_EQ(bad.out.rfind("invalid: ", 0), 0u);
  // The only newline is the last character, so the tool replaced any line break inside the reason
  // with a space.
  EXPECT_EQ(bad.out.find('\n'), bad.out.size() - 1);  // exactly one line

  // An unknown mode exits 2 before any file is read.
  EXPECT_EQ(run_tool("nonsense", "[]").status, 2);
}

}  // namespace
