// The case table against node's URL class, where node is installed (skipped
// otherwise): a second, independent reading of the same addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/needs.hpp"
#include "support/temp_dir.hpp"
#include "url/cases.hpp"
#include "url/run_program.hpp"
#include "url/url.hpp"

namespace {

// Walks PATH split on ':' and returns true at the first non-empty directory that holds an
// executable entry named node. An unset PATH is read as empty, so no directory is searched and the
// test is skipped rather than failed.
bool node_installed() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((std::filesystem::path(dir) / "node").c_str(), X_OK) == 0) return true;
  return false;
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Credentials are cleared first: this program never writes them.
constexpr const char* kScript = R"(
const inputs = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
for (const s of inputs) {
  let line = "invalid";
  try { const u = new URL(s); u.username = ""; u.password = ""; line = u.href; } catch {}
  console.log(line);
})";

// Only rows marked node_agrees are sent. The vector cases keeps them in the order they enter the
// JSON array, so the n-th line node prints belongs to cases[n].
TEST(UrlNode, CaseTableAgreesWithNode) {
  if (!node_installed()) VEMLO_NEEDS("node (scripts/setup installs it)");
  std::vector<const url_cases::Case*> cases;
  std::string json = "[";
  for (const auto& c : url_cases::kCases) {
    if (!c.node_agrees) continue;
    if (!cases.empty()) json += ',';
    json += json_string(c.input);
    cases.push_back(&c);
  }
  json += "]";
  support::TempDir dir;
  std::ofstream(dir / "inputs.json", std::ios::binary) << json;
  // run_program gives none when node cannot start or exits non-zero, so a script error fails the
  // test here instead of leaving the output short.
  const auto out = url_tests::run_program("node", {"-e", kScript, (dir / "inputs.json").string()});
  ASSERT_TRUE(out) << "node did not run";
  std::istringstream lines(*out);
  for (const auto* c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << "node wrote fewer lines than inputs";
    const auto ours = url::parse(c->input);
    // A refusal on either side is written as "invalid", so a row passes only when both refuse or
    // both print the same text.
    EXPECT_EQ(ours ? ours->text() : "invalid", line) << c->input;
  }
}

}  // namespace
