// The applications the tracker knows by identifier (macOS bundle ids and
// Windows executable names), the supported browsers and the preferred order of
// meeting applications. Pure data and pure look-ups: no state, no lock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

enum class AppKind : std::uint8_t {
  editor = 0,
  ide = 1,
  xcode = 2,
  terminal = 3,
  document = 4,  // document or design application
  slack = 5,
  teams = 6,
  file_manager = 7,
  browser = 8,
  other = 9,
};

struct KnownAppInfo {
  std::optional<std::string_view> name;
  std::optional<std::string_view> category;
  AppKind kind = AppKind::other;
  bool meeting = false;  // can host a meeting with the microphone in use
  bool operator==(const KnownAppInfo&) const = default;
};

// The identifier as given is tried against every row together with its
// lower-cased form, row by row; then the prefix rows, with the identifier as
// given only. Unknown identifiers give the default info.
KnownAppInfo lookup_known_app(std::string_view id);

// The coding agent's own desktop application, whose windows belong to its
// desktop sessions: the macOS bundle id exactly, the Windows executable with
// ASCII case ignored. Both are also rows of the catalogue.
inline constexpr std::string_view AGENT_DESKTOP_BUNDLE_ID = "com.anthropic.claudefordesktop";
inline constexpr std::string_view AGENT_DESKTOP_EXE = "claude.exe";
bool is_agent_desktop_app(std::string_view id);

// Lower-cased words of a window title that mark a call in a meeting-capable
// application.
inline constexpr std::array<std::string_view, 5> MEETING_WORDS = {"call", "anruf", "huddle", "meeting", "besprechung"};

// Browser executables whose pages the tracker can describe, compared byte for byte.
inline constexpr std::array<std::string_view, 6> SUPPORTED_BROWSERS = {
    "chrome.exe", "msedge.exe", "brave.exe", "vivaldi.exe", "opera.exe", "firefox.exe",
};
bool is_supported_browser(std::string_view exe);

// Meeting applications in the order of preference for a meeting held without
// keyboard or mouse input. The same names are the only ones the observer lists
// as using the microphone.
inline constexpr std::array<std::string_view, 18> MEETING_APP_ORDER = {
    "us.zoom.xos",
    "zoom.exe",
    "com.microsoft.teams2",
    "com.microsoft.teams",
    "ms-teams.exe",
    "teams.exe",
    "com.cisco.webexmeetingsapp",
    "Cisco-Systems.Spark",
    "webex.exe",
    "ciscocollabhost.exe",
    "com.apple.FaceTime",
    "co.around.Around",
    "com.gotomeeting.GoToMeeting",
    "com.skype.skype",
    "com.tinyspeck.slackmacgap",
    "slack.exe",
    "com.hnc.Discord",
    "discord.exe",
};

// The meeting application to credit among those using the microphone: the
// first of MEETING_APP_ORDER that is listed, else the first listed name; none
// for an empty list.
std::optional<std::string> preferred_meeting_app(const std::vector<std::string>& mic_apps);

}  // namespace catalog
