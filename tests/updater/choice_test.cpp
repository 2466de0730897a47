/*
 * Checks updater::choose, which picks between the stable check result and an optional beta offer.
 * A stable error passes through unless beta offers something, and the higher semantic version
 * wins. Ties and unparsable betas keep stable, an unparsable stable yields to a parsable beta, and
 * build metadata decides between otherwise equal versions. The taken Update comes back whole.
 */
#include <gtest/gtest.h>

#include "updater/choice.hpp"

namespace {

using updater::CheckResult;
using updater::Update;

// The url ends with the version, so a test can tell which offer was returned whole.
std::optional<Update> offer(const char* version) {
  return Update{.version = version, .url = std::string("https://x/") + version};
}

TEST(ChannelChoice, TakesTheOfferTheRulesSay) {
  struct Case {
    const char* name;
    CheckResult stable;
    std::optional<Update> beta;  // none: no offer or the beta check failed
    const char* taken;           // version taken; "" for no update; "error" for the stable error
  };
  // The error side of a stable check; its message must survive untouched when no beta offer
  // exists.
  const CheckResult stable_error = std::unexpected(updater::Error{"offline"});
  const CheckResult none = std::optional<Update>{};
  const Case cases[] = {
      {"stable error, no beta offer", stable_error, std::nullopt, "error"},
      {"stable error, beta offer", stable_error, offer("2.4.0-beta.1"), "2.4.0-beta.1"},
      {"nothing anywhere", none, std::nullopt, ""},
      {"beta only", none, offer("2.4.0-beta.1"), "2.4.0-beta.1"},
      {"stable only", offer("2.4.0"), std::nullopt, "2.4.0"},
      {"beta higher", offer("2.4.0"), offer("2.5.0-beta.1"), "2.5.0-beta.1"},
      {"stable higher", offer("2.4.0"), offer("2.4.0-beta.3"), "2.4.0"},
      {"equal versions keep stable", offer("2.4.0"), offer("2.4.0"), "2.4.0"},
      {"unparsable beta keeps stable", offer("2.4.0"), offer("2.5"), "2.4.0"},
      {"unparsable stable yields to beta", offer("latest"), offer("2.4.0-beta.1"), "2.4.0-beta.1"},
      {"both unparsable keep stable", offer("latest"), offer("next"), "latest"},
      {"build metadata breaks the tie", offer("2.4.0+1"), offer("2.4.0+2"), "2.4.0+2"},
  };
  for (const auto& c : cases) {
    const auto r = updater::choose(c.stable, c.beta);
    // Folds the result into one string: "error", "" for no update, or the taken version.
    const std::string taken = !r ? "error" : !*r ? "" : (*r)->version;
    EXPECT_EQ(taken, c.taken) << c.name;
    if (!r) {
      EXPECT_EQ(r.error().message, "offline");
    }
  }
}

TEST(ChannelChoice, KeepsTheTakenOfferWhole) {
  // The beta offer is higher, so its own url must come back, not the stable one.
  const auto r = updater::choose(offer("2.4.0"), offer("2.5.0-beta.1"));
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->url, "https://x/2.5.0-beta.1");
}

}  // namespace
