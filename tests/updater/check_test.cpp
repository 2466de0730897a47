// One check against the local release host: channels, download, signature,
// what is held and what the user is shown.
#include <gtest/gtest.h>

#include "update_fixture.hpp"
#include "updater/config.hpp"
#include "url/url.hpp"

namespace {

using support::bytes_of;
using CheckTest = support::UpdateFlow;

// The prompt expected whenever stable 2.4.0 is held.
const std::string kPrompt =
    "vemlo Desktop 2.4.0 is ready. Restart now to update? Tracking goes on right after the restart.";

// Beta is off here, so the newer beta release is never requested. The stable 2.3.0 counts as
// nothing newer: the result holds false, nothing is held, and no question or tray refresh follows.
TEST_F(CheckTest, NothingNewerMeansNoUpdateAndOnlyTheStableChannelIsAsked) {
  publish("stable", "2.3.0", "same");
  publish("beta", "2.4.0-beta.1", "beta");
  // The value of the result tells whether an update is now held; the error side is a failed check.
  const auto r = updater::check_and_download(flow);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_FALSE(*r);
  EXPECT_EQ(server.paths(), (std::vector<std::string>{"/stable/linux/x86_64/latest.json"}));
  EXPECT_FALSE(updater::pending_version(*flow.pending));
  EXPECT_TRUE(shell->questions().empty());
  EXPECT_EQ(shell->tray_refreshes(), 0);
}

// The release file is requested first and then the package, as an octet stream. The package bytes
// are held verbatim, the tray is refreshed once and exactly one question is shown.
TEST_F(CheckTest, AStableUpdateIsDownloadedVerifiedHeldAndOffered) {
  publish("stable", "2.4.0", "new program");
  const auto r = updater::check_and_download(flow);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(*r);
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].path, "/stable/vemlo-desktop-2.4.0");
  EXPECT_EQ(seen[1].accept, "application/octet-stream");
  EXPECT_EQ(updater::pending_version(*flow.pending), "2.4.0");
  EXPECT_EQ(shell->tray_refreshes(), 1);
  const auto q = shell->questions();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].title, "Update available");
  EXPECT_EQ(q[0].text, kPrompt);
  EXPECT_EQ(q[0].confirm, "Restart now");
  EXPECT_EQ(q[0].cancel, "Later");
  // take empties the held slot, so it can be called only once per download.
  auto held = flow.pending->take();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->bytes, bytes_of("new program"));
}

// Each case pits a stable release against a beta one. A higher beta wins and equal versions keep
// stable. A pre-release of the same version loses to the release, as 2.4.0-beta.9 ranks below
// 2.4.0.
TEST_F(CheckTest, WithBetaOnBothChannelsAreAskedAndTheRulesPick) {
  set_beta(true);
  struct Case {
    const char* stable;  // nullptr: the stable channel has nothing newer
    const char* beta;
    const char* held;
    const char* package;
  };
  const Case cases[] = {
      {nullptr, "2.4.0-beta.1", "2.4.0-beta.1", "beta 2.4.0-beta.1"},
      {"2.4.0", "2.4.0", "2.4.0", "stable 2.4.0"},
      {"2.4.0", "2.5.0-beta.2", "2.5.0-beta.2", "beta 2.5.0-beta.2"},
      {"2.4.0", "2.4.0-beta.9", "2.4.0", "stable 2.4.0"},
  };
  for (const auto& c : cases) {
    // With nothing newer on stable, 2.3.0 is published so the stable file still answers; its
    // package is never fetched. Package texts name their channel, so the held bytes show which
    // download was made.
    publish("stable", c.stable ? c.stable : "2.3.0", std::string("stable ") + (c.stable ? c.stable : ""));
    publish("beta", c.beta, std::string("beta ") + c.beta);
    const auto r = updater::check_and_download(flow);
    ASSERT_TRUE(r && *r) << c.beta;
    // Taking the held update each round lets the next case start with nothing held.
    auto held = flow.pending->take();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->update.version, c.held);
    EXPECT_EQ(held->bytes, bytes_of(c.package)) << c.beta;
  }
  // Only the first two paths are checked: they show that stable is asked before beta.
  const auto paths = server.paths();
  EXPECT_EQ(paths[0], "/stable/linux/x86_64/latest.json");
  EXPECT_EQ(paths[1], "/beta/linux/x86_64/latest.json");
}

// Nothing is published on beta, so its release file answers 404. That failure is only written as
// an error line, and the stable offer is still held.
TEST_F(CheckTest, AFailingBetaChannelCostsOnlyTheBetaSide) {
  set_beta(true);
  publish("stable", "2.4.0", "stable");
  const auto r = updater::check_and_download(flow);
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(updater::pending_version(*flow.pending), "2.4.0");
  EXPECT_EQ(
      errors(),
      (std::vector<std::string>{"vemlo: beta update check failed: Release file request failed with status: 404"}));
}

// With neither channel published, the stable 404 is the result. Once beta offers 2.4.0-beta.1, the
// same stable failure yields to that offer.
TEST_F(CheckTest, AFailingStableChannelYieldsToABetaOfferElseFails) {
  set_beta(true);
  auto r = updater::check_and_download(flow);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Release file request failed with status: 404");

  publish("beta", "2.4.0-beta.1", "beta");
  r = updater::check_and_download(flow);
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(updater::pending_version(*flow.pending), "2.4.0-beta.1");
}

// Three ways the download can go wrong: each ends the check with an error, leaves nothing held,
// and shows no prompt or tray refresh.
TEST_F(CheckTest, AFailedDownloadOrABadSignatureHoldsNothing) {
  struct Case {
    const char* name;
    int status;
    std::optional<std::string> signature;
    const char* error;
  };
  const Case cases[] = {
      {"status", 503, std::nullopt, "Download request failed with status: 503"},
      {"signature of other bytes", 200, kit.sign("other bytes"), "the update's signature does not match its package"},
      {"garbage signature", 200, "Z2FyYmFnZQ==", "the update's signature is not a minisign signature"},
  };
  for (const auto& c : cases) {
    publish("stable", "2.4.0", "new program", c.signature);
    // Replacing the published package path makes the download answer with this status.
    if (c.status != 200) server.put("/stable/vemlo-desktop-2.4.0", "Service Unavailable", c.status);
    const auto r = updater::check_and_download(flow);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
    EXPECT_FALSE(updater::pending_version(*flow.pending)) << c.name;
  }
  EXPECT_TRUE(shell->questions().empty());
  EXPECT_EQ(shell->tray_refreshes(), 0);
}

// The platform key is target and arch joined by a hyphen, so a file offering only windows-x86_64
// names linux-x86_64 as missing.
TEST_F(CheckTest, AReleaseWithoutThisPlatformOrAVersionIsAnError) {
  server.put("/stable/linux/x86_64/latest.json",
             R"({"version":"2.4.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})");
  auto r = updater::check_and_download(flow);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "the release 2.4.0 has no package for linux-x86_64");

  // A version that is not semantic is refused before platforms are looked at.
  server.put("/stable/linux/x86_64/latest.json", R"({"version":"latest","platforms":{}})");
  r = updater::check_and_download(flow);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "the release file's version \"latest\" is no semantic version");
}

TEST_F(CheckTest, APackageOverTheLimitIsRefusedBeforeItsBodyIsRead) {
  publish("stable", "2.4.0", "x");
  // put_sized announces one byte more than kMaxPackageBytes. The refusal names the package URL and
  // 512 MiB.
  server.put_sized("/stable/vemlo-desktop-2.4.0", updater::kMaxPackageBytes + 1);
  const auto r = updater::check_and_download(flow);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, server.url("/stable/vemlo-desktop-2.4.0") + " is larger than 512 MiB");
  EXPECT_FALSE(updater::pending_version(*flow.pending));
}

// A pending engine change is delivered to the host, once, and cleared, even when the check finds
// nothing newer.
TEST_F(CheckTest, APendingChangeOfTheEngineIsDeliveredFirst) {
  shared.lock()->changed = true;
  publish("stable", "2.3.0", "same");
  ASSERT_TRUE(updater::check_and_download(flow));
  EXPECT_EQ(host->count(fake::HostOp::changed), 1u);
  EXPECT_FALSE(shared.lock()->changed);
}

// check_now reports its outcome as a message, and a failure is also written as an error line. A
// found update shows no message, only the prompt.
TEST_F(CheckTest, ManualCheckTellsItsOutcome) {
  publish("stable", "2.3.0", "same");
  updater::check_now(flow);
  // A lone "{" is malformed JSON; the reader reports offset 1.
  server.put("/stable/linux/x86_64/latest.json", "{", 200);
  updater::check_now(flow);
  EXPECT_EQ(shell->messages(), (std::vector<fake::Message>{
                                   {"Check for updates", "vemlo Desktop 2.3.0 is the newest version."},
                                   {"Check for updates",
                                    "Could not check for updates: the release file is no valid JSON: "
                                    "malformed JSON at offset 1: Missing a name for object member."},
                               }));
  EXPECT_EQ(errors(), (std::vector<std::string>{"vemlo: update check failed: the release file is no valid JSON: "
                                                "malformed JSON at offset 1: Missing a name for object member."}));
  publish("stable", "2.4.0", "new");
  updater::check_now(flow);
  EXPECT_EQ(shell->messages().size(), 2u);  // the prompt says it all
  EXPECT_EQ(shell->questions().size(), 1u);
}

TEST_F(CheckTest, AnUnreachableHostIsAnError) {
  // Port 1 on loopback takes no connection here, so the request fails and the error begins with
  // the endpoint.
  flow.settings.stable.endpoints = {"http://127.0.0.1:1/latest.json"};
  const auto r = updater::check_and_download(flow);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("request to http://127.0.0.1:1/latest.json failed: ")) << r.error().message;
}

using CheckDeathTest = support::UpdateFlow;

// The threadsafe style runs the death statement in a newly started process, which suits a fixture
// that already has threads running.
TEST_F(CheckDeathTest, ABetaEndpointThatIsNoUrlEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set_beta(true);
  publish("stable", "2.3.0", "same");
  flow.settings.beta_endpoint = "not a url";
  // A beta endpoint that does not parse as a URL ends the process rather than returning an error.
  EXPECT_DEATH((void)updater::check_and_download(flow), "valid beta endpoint");
}

// The shipped endpoints are HTTPS templates with {{target}} and {{arch}} placeholders that
// fill_endpoint replaces; url::parse accepts the beta template even unfilled.
TEST(ShippedSettings, AskTheReleaseHostOverHttpsWithTheShippedKey) {
  const auto s = updater::shipped_settings("vemlo Desktop", "2.3.0");
  EXPECT_EQ(s.stable.endpoints,
            (std::vector<std::string>{
                "https://releases.vemlo.app/vemlo/desktop/releases/v2/{{target}}/{{arch}}/latest.json"}));
  EXPECT_EQ(s.beta_endpoint,
            "https://releases.vemlo.app/vemlo/desktop/releases/v2/beta/{{target}}/{{arch}}/latest.json");
  EXPECT_EQ(s.stable.public_key, updater::kPublicKey);
  EXPECT_EQ(s.stable.target, "linux");
  EXPECT_EQ(s.stable.arch, "x86_64");
  EXPECT_EQ(s.install_mode, "passive");
  EXPECT_EQ(updater::fill_endpoint(s.beta_endpoint, s.stable.target, s.stable.arch),
            "https://releases.vemlo.app/vemlo/desktop/releases/v2/beta/linux/x86_64/latest.json");
  EXPECT_TRUE(url::parse(s.beta_endpoint));
}

}  // namespace
