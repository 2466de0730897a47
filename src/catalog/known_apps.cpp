#include "catalog/known_apps.hpp"

#include <algorithm>

#include "text/text.hpp"
#include "text/unicode.hpp"

namespace catalog {
namespace {

struct Row {
  std::string_view id;
  std::optional<std::string_view> name;
  std::optional<std::string_view> category;
  AppKind kind;
  bool meeting;

  KnownAppInfo info() const { return {name, category, kind, meeting}; }
};

using K = AppKind;

// Lookup order matters: the first matching row wins. The bundle ids of
// Ghostty, kitty, Framer and Superhuman are this program's choice.
constexpr Row kRows[] = {
    {"com.microsoft.VSCode", "VS Code", "code", K::editor, false},
    {"com.microsoft.VSCodeInsiders", "VS Code Insiders", "code", K::editor, false},
    {"com.vscodium", "VSCodium", "code", K::editor, false},
    {"com.todesktop.230313mzl4w4u92", "Cursor", "code", K::editor, false},
    {"com.exafunction.windsurf", "Windsurf", "code", K::editor, false},
    {"dev.zed.Zed", "Zed", "code", K::editor, false},
    {"com.apple.dt.Xcode", "Xcode", "code", K::xcode, false},
    {"com.google.android.studio", "Android Studio", "code", K::ide, false},
    {"com.sublimetext.4", "Sublime Text", "code", K::editor, false},
    {"com.panic.Nova", "Nova", "code", K::editor, false},
    {"com.apple.Terminal", "Terminal", "code", K::terminal, false},
    {"com.googlecode.iterm2", "iTerm", "code", K::terminal, false},
    {"dev.warp.Warp-Stable", "Warp", "code", K::terminal, false},
    {"com.mitchellh.ghostty", "Ghostty", "code", K::terminal, false},
    {"net.kovidgoyal.kitty", "kitty", "code", K::terminal, false},
    {"org.alacritty", "Alacritty", "code", K::terminal, false},
    {"com.github.GitHubClient", "GitHub Desktop", "code", K::other, false},
    {"com.fournova.Tower3", "Tower", "code", K::other, false},
    {"com.axosoft.gitkraken", "GitKraken", "code", K::other, false},
    {"com.sublimemerge", "Sublime Merge", "code", K::other, false},
    {"com.postmanlabs.mac", "Postman", "code", K::other, false},
    {"com.docker.docker", "Docker", "code", K::other, false},
    {"com.tinyapp.TablePlus", "TablePlus", "code", K::other, false},
    {"com.sequel-ace.sequel-ace", "Sequel Ace", "code", K::other, false},
    {"com.apple.dt.Simulator", "Simulator", "code", K::other, false},
    {"com.figma.Desktop", "Figma", "design", K::document, false},
    {"com.bohemiancoding.sketch3", "Sketch", "design", K::document, false},
    {"com.adobe.Photoshop", "Photoshop", "design", K::document, false},
    {"com.adobe.illustrator", "Illustrator", "design", K::document, false},
    {"com.adobe.InDesign", "InDesign", "design", K::document, false},
    {"com.adobe.AfterEffects", "After Effects", "design", K::document, false},
    {"com.seriflabs.affinitydesigner2", "Affinity Designer", "design", K::document, false},
    {"com.seriflabs.affinityphoto2", "Affinity Photo", "design", K::document, false},
    {"com.pixelmatorteam.pixelmator.x", "Pixelmator Pro", "design", K::document, false},
    {"com.framer.electron", "Framer", "design", K::document, false},
    {"com.apple.FinalCut", "Final Cut Pro", "design", K::document, false},
    {"com.blackmagic-design.DaVinciResolve", "DaVinci Resolve", "design", K::document, false},
    {"com.adobe.PremierePro.25", "Premiere Pro", "design", K::document, false},
    {"com.adobe.PremierePro.26", "Premiere Pro", "design", K::document, false},
    {"com.microsoft.Word", "Word", "writing", K::document, false},
    {"com.apple.iWork.Pages", "Pages", "writing", K::document, false},
    {"com.apple.TextEdit", "TextEdit", "writing", K::document, false},
    {"pro.writer.mac", "iA Writer", "writing", K::document, false},
    {"com.ulyssesapp.mac", "Ulysses", "writing", K::other, false},
    {"abnerworks.Typora", "Typora", "writing", K::document, false},
    {"com.literatureandlatte.scrivener3", "Scrivener", "writing", K::document, false},
    {"com.microsoft.Excel", "Excel", "docs", K::document, false},
    {"com.apple.iWork.Numbers", "Numbers", "docs", K::document, false},
    {"com.microsoft.Powerpoint", "PowerPoint", "docs", K::document, false},
    {"com.apple.iWork.Keynote", "Keynote", "docs", K::document, false},
    {"com.apple.Preview", "Preview", "docs", K::document, false},
    {"com.adobe.Acrobat.Pro", "Acrobat", "docs", K::document, false},
    {"md.obsidian", "Obsidian", "docs", K::editor, false},
    {"notion.id", "Notion", "docs", K::other, false},
    {"com.apple.Notes", "Notes", "docs", K::other, false},
    {"net.shinyfrog.bear", "Bear", "docs", K::other, false},
    {"com.lukilabs.lukiapp", "Craft", "docs", K::other, false},
    {"com.linear", "Linear", "planning", K::other, false},
    {"com.culturedcode.ThingsMac", "Things", "planning", K::other, false},
    {"com.todoist.mac.Todoist", "Todoist", "planning", K::other, false},
    {"com.omnigroup.OmniFocus4", "OmniFocus", "planning", K::other, false},
    {"com.apple.reminders", "Reminders", "planning", K::other, false},
    {"com.atlassian.trello", "Trello", "planning", K::other, false},
    {"com.clickup.desktop-app", "ClickUp", "planning", K::other, false},
    {"com.tinyspeck.slackmacgap", "Slack", "communication", K::slack, true},
    {"com.microsoft.teams2", "Teams", "communication", K::teams, true},
    {"com.microsoft.teams", "Teams", "communication", K::teams, true},
    {"com.hnc.Discord", "Discord", "communication", K::other, true},
    {"ru.keepcoder.Telegram", "Telegram", "communication", K::other, false},
    {"net.whatsapp.WhatsApp", "WhatsApp", "communication", K::other, false},
    {"org.whispersystems.signal-desktop", "Signal", "communication", K::other, false},
    {"com.apple.MobileSMS", "Messages", "communication", K::other, false},
    {"us.zoom.xos", "Zoom", "meeting", K::other, true},
    {"com.cisco.webexmeetingsapp", "Webex", "meeting", K::other, true},
    {"Cisco-Systems.Spark", "Webex", "meeting", K::other, true},
    {"com.apple.FaceTime", "FaceTime", "meeting", K::other, true},
    {"co.around.Around", "Around", "meeting", K::other, true},
    {"com.gotomeeting.GoToMeeting", "GoTo Meeting", "meeting", K::other, true},
    {"com.skype.skype", "Skype", "meeting", K::other, true},
    {"com.apple.mail", "Mail", "mail", K::other, false},
    {"com.microsoft.Outlook", "Outlook", "mail", K::other, false},
    {"com.readdle.SparkDesktop", "Spark", "mail", K::other, false},
    {"com.superhuman.electron", "Superhuman", "mail", K::other, false},
    {"com.mimestream.Mimestream", "Mimestream", "mail", K::other, false},
    {"com.apple.iCal", "Calendar", "admin", K::other, false},
    {"com.flexibits.fantastical2.mac", "Fantastical", "admin", K::other, false},
    {"com.1password.1password", "1Password", "admin", K::other, false},
    {"com.apple.systempreferences", "System Settings", "admin", K::other, false},
    {"com.apple.finder", "Finder", std::nullopt, K::file_manager, false},
    {"com.openai.chat", "ChatGPT", "ai", K::other, false},
    {AGENT_DESKTOP_BUNDLE_ID, "Claude", "ai", K::other, false},
    {"ai.perplexity.mac", "Perplexity", "ai", K::other, false},
    {"com.apple.TV", "TV", "video", K::other, false},
    {"org.videolan.vlc", "VLC", "video", K::other, false},
    {"com.apple.QuickTimePlayerX", "QuickTime Player", "video", K::other, false},
    {"com.google.Chrome", "Chrome", std::nullopt, K::browser, false},
    {"com.google.Chrome.beta", "Chrome Beta", std::nullopt, K::browser, false},
    {"com.google.Chrome.canary", "Chrome Canary", std::nullopt, K::browser, false},
    {"org.chromium.Chromium", "Chromium", std::nullopt, K::browser, false},
    {"com.apple.Safari", "Safari", std::nullopt, K::browser, false},
    {"org.mozilla.firefox", "Firefox", std::nullopt, K::browser, false},
    {"company.thebrowser.Browser", "Arc", std::nullopt, K::browser, false},
    {"company.thebrowser.dia", "Dia", std::nullopt, K::browser, false},
    {"com.brave.Browser", "Brave", std::nullopt, K::browser, false},
    {"com.microsoft.edgemac", "Edge", std::nullopt, K::browser, false},
    {"com.vivaldi.Vivaldi", "Vivaldi", std::nullopt, K::browser, false},
    {"com.operasoftware.Opera", "Opera", std::nullopt, K::browser, false},
    {"app.zen-browser.zen", "Zen", std::nullopt, K::browser, false},
    {"com.kagi.kagimacOS", "Orion", std::nullopt, K::browser, false},
    {"code.exe", "VS Code", "code", K::editor, false},
    {"cursor.exe", "Cursor", "code", K::editor, false},
    {"windowsterminal.exe", "Terminal", "code", K::terminal, false},
    {AGENT_DESKTOP_EXE, "Claude", "ai", K::other, false},
    {"figma.exe", "Figma", "design", K::document, false},
    {"winword.exe", "Word", "writing", K::document, false},
    {"excel.exe", "Excel", "docs", K::document, false},
    {"powerpnt.exe", "PowerPoint", "docs", K::document, false},
    {"outlook.exe", "Outlook", "mail", K::other, false},
    {"olk.exe", "Outlook", "mail", K::other, false},
    {"slack.exe", "Slack", "communication", K::slack, true},
    {"ms-teams.exe", "Teams", "communication", K::teams, true},
    {"zoom.exe", "Zoom", "meeting", K::other, true},
    {"explorer.exe", "Explorer", std::nullopt, K::file_manager, false},
    {"chrome.exe", "Chrome", std::nullopt, K::browser, false},
    {"msedge.exe", "Edge", std::nullopt, K::browser, false},
    {"firefox.exe", "Firefox", std::nullopt, K::browser, false},
    {"brave.exe", "Brave", std::nullopt, K::browser, false},
};

// Tried only when no row above matched, against the identifier as given.
constexpr Row kPrefixRows[] = {
    {"com.jetbrains.", std::nullopt, "code", K::ide, false},
    {"com.adobe.PremierePro", "Premiere Pro", "design", K::document, false},
};

}  // namespace

KnownAppInfo lookup_known_app(std::string_view id) {
  const std::string lower = unicode::to_lower(id);
  for (const Row& row : kRows) {
    if (row.id == id || row.id == lower) return row.info();
  }
  for (const Row& row : kPrefixRows) {
    if (id.starts_with(row.id)) return row.info();
  }
  return {};
}

bool is_agent_desktop_app(std::string_view id) {
  return id == AGENT_DESKTOP_BUNDLE_ID || text::iequals_ascii(id, AGENT_DESKTOP_EXE);
}

bool is_supported_browser(std::string_view exe) {
  return std::find(SUPPORTED_BROWSERS.begin(), SUPPORTED_BROWSERS.end(), exe) != SUPPORTED_BROWSERS.end();
}

std::optional<std::string> preferred_meeting_app(const std::vector<std::string>& mic_apps) {
  for (std::string_view candidate : MEETING_APP_ORDER) {
    if (std::find(mic_apps.begin(), mic_apps.end(), candidate) != mic_apps.end()) {
      return std::string(candidate);
    }
  }
  if (mic_apps.empty()) return std::nullopt;
  return mic_apps.front();
}

}  // namespace catalog
