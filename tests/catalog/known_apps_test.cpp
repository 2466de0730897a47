#include "catalog/known_apps.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using catalog::AppKind;
using catalog::KnownAppInfo;
using catalog::lookup_known_app;

struct LookupCase {
  std::string id;
  KnownAppInfo want;
};

const KnownAppInfo kDefault{std::nullopt, std::nullopt, AppKind::other, false};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, GivesTheRowValues) {
  const auto& c = GetParam();
  const KnownAppInfo got = lookup_known_app(c.id);
  EXPECT_EQ(got.name, c.want.name) << c.id;
  EXPECT_EQ(got.category, c.want.category) << c.id;
  EXPECT_EQ(got.kind, c.want.kind) << c.id;
  EXPECT_EQ(got.meeting, c.want.meeting) << c.id;
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, Lookup,
    testing::Values(LookupCase{"code.exe", {"VS Code", "code", AppKind::editor, false}},
                    // Found through the lower-cased form.
                    LookupCase{"CODE.EXE", {"VS Code", "code", AppKind::editor, false}},
                    LookupCase{"Code.Exe", {"VS Code", "code", AppKind::editor, false}},
                    LookupCase{"chrome.exe", {"Chrome", std::nullopt, AppKind::browser, false}},
                    LookupCase{"explorer.exe", {"Explorer", std::nullopt, AppKind::file_manager, false}},
                    LookupCase{"slack.exe", {"Slack", "communication", AppKind::slack, true}},
                    LookupCase{"ms-teams.exe", {"Teams", "communication", AppKind::teams, true}},
                    LookupCase{"zoom.exe", {"Zoom", "meeting", AppKind::other, true}},
                    LookupCase{"olk.exe", {"Outlook", "mail", AppKind::other, false}},
                    LookupCase{"outlook.exe", {"Outlook", "mail", AppKind::other, false}},
                    LookupCase{"windowsterminal.exe", {"Terminal", "code", AppKind::terminal, false}},
                    LookupCase{"claude.exe", {"Claude", "ai", AppKind::other, false}},
                    // Mixed-case bundle ids match as written, and through their lower-cased
                    // form only when the row itself is lower case.
                    LookupCase{"com.apple.dt.Xcode", {"Xcode", "code", AppKind::xcode, false}},
                    LookupCase{"com.apple.dt.xcode", kDefault},
                    LookupCase{"COM.LINEAR", {"Linear", "planning", AppKind::other, false}},
                    LookupCase{"com.apple.finder", {"Finder", std::nullopt, AppKind::file_manager, false}},
                    LookupCase{"com.tinyspeck.slackmacgap", {"Slack", "communication", AppKind::slack, true}},
                    // Prefix rows: the identifier as given, after every main row.
                    LookupCase{"com.jetbrains.intellij", {std::nullopt, "code", AppKind::ide, false}},
                    LookupCase{"com.jetbrains.", {std::nullopt, "code", AppKind::ide, false}},
                    LookupCase{"COM.JETBRAINS.INTELLIJ", kDefault},
                    LookupCase{"com.adobe.PremierePro.25", {"Premiere Pro", "design", AppKind::document, false}},
                    LookupCase{"com.adobe.PremierePro.24", {"Premiere Pro", "design", AppKind::document, false}},
                    LookupCase{"com.adobe.premierepro.24", kDefault},
                    // Listed as meeting applications, yet not in the catalogue.
                    LookupCase{"teams.exe", kDefault}, LookupCase{"webex.exe", kDefault},
                    LookupCase{"ciscocollabhost.exe", kDefault}, LookupCase{"discord.exe", kDefault},
                    LookupCase{"", kDefault}, LookupCase{"code", kDefault}, LookupCase{" code.exe", kDefault}));

TEST(Catalogue, SupportedBrowsersAsTheCatalogueKnowsThem) {
  // A supported browser that the catalogue did not call a browser would never
  // have its page described.
  for (auto exe : catalog::SUPPORTED_BROWSERS) {
    const auto info = lookup_known_app(exe);
    if (exe == "vivaldi.exe" || exe == "opera.exe") {
      EXPECT_EQ(info, kDefault) << exe;  // supported, but not in the table
    } else {
      EXPECT_EQ(info.kind, AppKind::browser) << exe;
    }
  }
}

TEST(Catalogue, SupportedBrowsersCompareByteForByte) {
  EXPECT_TRUE(catalog::is_supported_browser("chrome.exe"));
  EXPECT_TRUE(catalog::is_supported_browser("firefox.exe"));
  EXPECT_FALSE(catalog::is_supported_browser("Chrome.exe"));
  EXPECT_FALSE(catalog::is_supported_browser("chrome"));
  EXPECT_FALSE(catalog::is_supported_browser(""));
}

TEST(Catalogue, MeetingAppOrderHasEighteenDistinctNames) {
  std::set<std::string_view> names(catalog::MEETING_APP_ORDER.begin(), catalog::MEETING_APP_ORDER.end());
  EXPECT_EQ(names.size(), 18u);
}

TEST(Catalogue, PreferredMeetingApp) {
  using V = std::vector<std::string>;
  EXPECT_EQ(catalog::preferred_meeting_app({}), std::nullopt);
  // The order of preference wins over the (byte-sorted) order of the list.
  EXPECT_EQ(catalog::preferred_meeting_app(V{"slack.exe", "zoom.exe"}), "zoom.exe");
  EXPECT_EQ(catalog::preferred_meeting_app(V{"discord.exe", "ms-teams.exe", "slack.exe"}), "ms-teams.exe");
  // A name outside the order is taken only when no listed one is there.
  EXPECT_EQ(catalog::preferred_meeting_app(V{"other.exe", "slack.exe"}), "slack.exe");
  EXPECT_EQ(catalog::preferred_meeting_app(V{"b.exe", "a.exe"}), "b.exe");
  // Byte for byte: a differently cased name is not a preferred one.
  EXPECT_EQ(catalog::preferred_meeting_app(V{"a.exe", "ZOOM.EXE"}), "a.exe");
}

}  // namespace
