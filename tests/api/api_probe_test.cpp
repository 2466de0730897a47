// The probe is a door for reviewers: check it as a black box against a local
// server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/version.hpp"
#include "support/shell_command.hpp"
#include "support/test_server.hpp"

namespace {

using support::Reply;
using support::SeenRequest;

using ProbeRun = support::ShellRun;

// Runs the built api_probe through the shell with VEMLO_BASE_URL set to base. args are spliced in
// unquoted, so callers quote them for the shell, and stderr is dropped so out is exactly the
// probe's stdout.
ProbeRun probe(const std::string& base, const std::string& args) {
  const char* build = std::getenv("VEMLO_BUILD_DIR");
  EXPECT_NE(build, nullptr);
  return support::run_shell("VEMLO_BASE_URL=" + support::shell_quoted(base) + " " + std::string(build) +
                            "/tests/api_probe " + args + " 2>/dev/null");
}

TEST(ApiProbe, PrintsTheAnswerSortedAndCompact) {
  support::TestServer server(
      [](const SeenRequest&) { return Reply{.body = R"( {"b": [1, {"d":0,"c":1}], "a": "x"} )"}; });
  // The base's trailing slash is trimmed before /api/v1 is added. The body goes out compacted with
  // its key order kept, while the answer is printed with its keys sorted.
  const ProbeRun r = probe(server.base_url() + "/", "--token 'my tok' POST /rules '{ \"z\": 1, \"a\": [ ] }'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ok\n{\"a\":\"x\",\"b\":[1,{\"c\":1,\"d\":0}]}\n");
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api/v1/rules");
  EXPECT_EQ(seen[0].body, R"({"z":1,"a":[]})");
  EXPECT_EQ(seen[0].header("authorization"), "Bearer my tok");
  EXPECT_EQ(seen[0].header("x-vemlo-client"), "desktop/" + std::string(kVersion));
}

TEST(ApiProbe, ReadsRecordsAndReportsErrors) {
  support::TestServer server([](const SeenRequest& r) {
    if (r.target == "/api/v1/pairings/p1/exchange") return Reply{.body = R"({"status":"pending"})"};
    if (r.target == "/api/v1/me")
      return Reply{.status = 401, .body = R"({"error":{"code":"unauthorized","message":"Token revoked"}})"};
    return Reply{.status = 204, .body = ""};
  });
  const std::string base = server.base_url();
  // With --as the answer only has to read as that record, and just ok is printed.
  EXPECT_EQ(probe(base, "--as exchange POST /pairings/p1/exchange '{\"pollSecret\":\"s\"}'").out, "ok\n");
  const ProbeRun me = probe(base, "--token t --as me GET /me");
  EXPECT_EQ(me.status, 1);
  EXPECT_EQ(me.out, "error\t401\tunauthorized\tToken revoked\n");
  // A 204 with no body cannot be read as a rule, so the probe reports an internal error carrying
  // status 204.
  const ProbeRun empty = probe(base, "--as rule POST /rules");
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(empty.out.starts_with("error\t204\tinternal\tUnexpected answer from vemlo: ")) << empty.out;
  // Without --as, an empty 204 is printed as {}.
  EXPECT_EQ(probe(base, "DELETE /me/device").out, "ok\n{}\n");
  // Loopback port 1 is expected to refuse the connection: a network error with status 0.
  const ProbeRun refused = probe("http://127.0.0.1:1", "GET /me");
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.starts_with("error\t0\tnetwork\t")) << refused.out;
  // PUT, an unknown record name and a BODY that is not JSON are command-line errors and exit with
  // 2.
  EXPECT_EQ(probe(base, "PUT /me").status, 2);
  EXPECT_EQ(probe(base, "--as nothing GET /me").status, 2);
  EXPECT_EQ(probe(base, "POST /rules '{bad'").status, 2);
}

}  // namespace
