#include "observe/rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using observe::clean_browser_title;

TEST(ExecutableNaming, TakesTheLowerCasedFileNameAndDropsEveryExe) {
  struct Case {
    std::string path, exe, app;
  };
  const Case cases[] = {
      {R"(C:\Program Files\Google\Chrome\Application\chrome.exe)", "chrome.exe", "chrome"},
      {"D:/Tools/Setup.EXE.exe", "setup.exe.exe", "setup"},
      {R"(C:\mixed/Slash\Zoom.exe)", "zoom.exe", "zoom"},
      {"/usr/lib/firefox-esr/firefox-esr", "firefox-esr", "firefox-esr"},
      {"plain.exe", "plain.exe", "plain"},
      {".exe", ".exe", ""},   // a present, empty app
      {"C:\\dir\\", "", ""},  // nothing after the last separator
      {"C:\\ÉDITEUR.EXE", "éditeur.exe", "éditeur"},
      {"app.exe.bak", "app.exe.bak", "app.exe.bak"},
  };
  for (const auto& c : cases) {
    const auto names = observe::name_executable(c.path);
    EXPECT_EQ(names.exe, c.exe) << c.path;
    EXPECT_EQ(names.app, c.app) << c.path;
  }
}

TEST(ApplyExecutable, OnlySupportedBrowsersGetBrowserFields) {
  observe::Observation chrome;
  chrome.title = "Pull requests - Google Chrome";
  observe::apply_executable(chrome, R"(C:\Program Files\Google\Chrome\Application\chrome.exe)");
  EXPECT_EQ(chrome.exe, "chrome.exe");
  EXPECT_EQ(chrome.app, "chrome");
  EXPECT_EQ(chrome.browser, BrowserAccess::granted);
  EXPECT_EQ(chrome.page_title, "Pull requests");

  observe::Observation untitled;
  observe::apply_executable(untitled, "C:/x/msedge.exe");
  EXPECT_EQ(untitled.browser, BrowserAccess::granted);
  EXPECT_EQ(untitled.page_title, std::nullopt);

  // A title that says it is a browser does not make a browser.
  observe::Observation editor;
  editor.title = "notes - Google Chrome";
  observe::apply_executable(editor, "/usr/bin/chrome");
  EXPECT_EQ(editor.exe, "chrome");
  EXPECT_EQ(editor.browser, std::nullopt);
  EXPECT_EQ(editor.page_title, std::nullopt);
  EXPECT_EQ(editor.url, std::nullopt);
  EXPECT_EQ(editor.title, "notes - Google Chrome");
}

TEST(CleanBrowserTitle, Cases) {
  struct Case {
    std::string in;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"Pull requests - Google Chrome", "Pull requests"},
      {"Inbox and 3 more pages - Personal - Microsoft Edge", "Inbox"},
      {"Docs - Microsoft\u200b Edge", "Docs"},
      {"Docs \u2014 Mozilla Firefox", "Docs"},
      {"Docs - Mozilla Firefox", "Docs"},
      {"Docs - Vivaldi", "Docs"},
      {"Docs - Opera", "Docs"},
      {"  Padded - Brave \t", "Padded"},
      {"Tom and Jerry and 2 more pages", "Tom and Jerry"},  // the last " and " counts
      {"Rock and roll", "Rock and roll"},
      {"A and two more pages", "A and two more pages"},
      {"A and 2 more page", "A"},
      {"A and 2 more pa", "A and 2 more pa"},
      {"A and 2 more", "A and 2 more"},
      {"A and 2 less pages", "A and 2 less pages"},
      {"A and 2\tmore  pageant extra", "A"},           // any white space splits; later words unread
      {"A and ²  more pages", "A and ²  more pages"},  // only ASCII digits count
      {"X - Brave - Brave", "X - Brave"},              // one suffix only
      {" - Google Chrome", "- Google Chrome"},         // trimmed before the suffix test
      {"Tab and 5 more pages ", "Tab"},
      // The leading blank is trimmed before the search, so no " and " is left.
      {" and 5 more pages", "and 5 more pages"},
      {"x and 5 more pages", "x"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {" - Brave - Brave", "- Brave"},
      {"\u00a0\u3000Wide\u2003", "Wide"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_browser_title(c.in), c.want) << "[" << c.in << "]";
}

TEST(CleanBrowserTitle, OneSuffixThenOneTabGroupTail) {
  EXPECT_EQ(clean_browser_title(" and 1 more pages - Google Chrome and 2 more pages"),
            "and 1 more pages - Google Chrome");
  EXPECT_EQ(clean_browser_title("  - Google Chrome  - Google Chrome"), "- Google Chrome");
}

TEST(ConsentStore, PackagedNames) {
  EXPECT_EQ(observe::packaged_entry_name("MSTeams_8wekyb3d8bbwe"), "ms-teams.exe");
  EXPECT_EQ(observe::packaged_entry_name("MSTeams"), "ms-teams.exe");
  EXPECT_EQ(observe::packaged_entry_name("msteams_8wekyb3d8bbwe"), "msteams_8wekyb3d8bbwe");
  EXPECT_EQ(observe::packaged_entry_name("Microsoft.SkypeApp_kzf8qxf38zg5c"), "Microsoft.SkypeApp_kzf8qxf38zg5c");
}

TEST(ConsentStore, InUseEntriesAreListedWhenTheyAreMeetingApps) {
  observe::MicUse mic;
  EXPECT_FALSE(mic.in_use);
  mic.note_in_use("C:#Program Files#Zoom#bin#Zoom.exe");
  mic.note_in_use("C:#Users#me#AppData#Local#slack#Slack.exe");
  mic.note_in_use(observe::packaged_entry_name("MSTeams_8wekyb3d8bbwe"));
  mic.note_in_use(observe::packaged_entry_name("MSTeams_other"));
  mic.note_in_use("C:#Program Files#Zoom#bin#zoom.exe");
  mic.note_in_use("Microsoft.WindowsSoundRecorder_8wekyb3d8bbwe");  // in use, not listed
  mic.note_in_use("C:#Apps#Teams.exe");
  EXPECT_TRUE(mic.in_use);
  EXPECT_EQ(mic.sorted_apps(), (std::vector<std::string>{"ms-teams.exe", "slack.exe", "teams.exe", "zoom.exe"}));
}

TEST(ConsentStore, OnlyAllLowerCaseNamesCanBeListed) {
  observe::MicUse mic;
  mic.note_in_use("us.zoom.xos");
  mic.note_in_use("com.apple.FaceTime");  // lower-cased, it is no listed name
  mic.note_in_use("CiscoCollabHost.exe");
  EXPECT_EQ(mic.sorted_apps(), (std::vector<std::string>{"ciscocollabhost.exe", "us.zoom.xos"}));
}

TEST(ConsentStore, AnUnlistedEntryStillMeansTheMicrophoneIsInUse) {
  observe::MicUse mic;
  mic.note_in_use("C:#Windows#System32#SoundRecorder.exe");
  EXPECT_TRUE(mic.in_use);
  EXPECT_TRUE(mic.sorted_apps().empty());
}

TEST(IdleSeconds, WrapsWithTheTickCounter) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  EXPECT_DOUBLE_EQ(observe::idle_seconds(5000, 5000), 0.0);
  EXPECT_DOUBLE_EQ(observe::idle_seconds(65'500, 1'000), 64.5);
  // The counter wrapped after the last input: 1000 ms before the wrap, 2500 after.
  EXPECT_DOUBLE_EQ(observe::idle_seconds(2'500, kMax - 999), 3.5);
  EXPECT_DOUBLE_EQ(observe::idle_seconds(0, kMax), 0.001);
  EXPECT_DOUBLE_EQ(observe::idle_seconds(kMax, 0), 4'294'967.295);
}

}  // namespace
