/*
 * Checks the tray layer in two ways. Pure functions turn an engine snapshot into a status line, a
 * time text and a menu of items, and the table tests feed them snapshot fields directly. The
 * fixture tests send clicked item ids to the handler through a fake shell that is wired to a real
 * engine in a temporary directory, plus an update source the test controls. They then read the
 * fake platform's window log, its event log and the list of menus it was asked to build.
 */
#include <gtest/gtest.h>

#include "engine/core/snapshot.hpp"
#include "engine/core/tick.hpp"
#include "shell/fakes.hpp"
#include "shell/tray.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

using shell::TrayItem;

TEST(Tray, TimeText) {
  // Millisecond totals round down to whole minutes and show as hours:minutes. For example,
  // 3'900'000 ms is 65 minutes, giving "1:05", and 59'999 is still "0:00". Negative inputs,
  // INT64_MIN included, show "0:00". Hours are neither capped at 24 nor padded, so 360'000'000'000
  // ms, which is 6'000'000 minutes, gives "100000:00".
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {0, "0:00"},           {59'999, "0:00"},
      {60'000, "0:01"},      {3'900'000, "1:05"},
      {90'000'000, "25:00"}, {91'800'000, "25:30"},
      {-1, "0:00"},          {INT64_MIN, "0:00"},
      {3'599'999, "0:59"},   {360'000'000'000, "100000:00"}};
  for (const auto& [ms, want] : cases) EXPECT_EQ(shell::time_text(ms), want) << ms;
}

// Builds an open span with only its app set, the one field the expected "Now: …" texts name.
Span running(const std::string& app) {
  Span s;
  s.app = app;
  return s;
}

TEST(Tray, StatusTextFirstRuleThatHolds) {
  struct Case {
    bool paused, idle;
    std::optional<Span> open;
    const char* want;
  };
  // Together the cases fix the precedence: paused beats idle, idle ("Away") beats an open span,
  // and "Tracking" appears only when none of these holds.
  const std::vector<Case> cases = {
      {false, false, std::nullopt, "Tracking"},  {false, false, running("Editor"), "Now: Editor"},
      {false, true, running("Editor"), "Away"},  {false, true, std::nullopt, "Away"},
      {true, true, running("Editor"), "Paused"}, {true, false, std::nullopt, "Paused"},
  };
  for (const auto& c : cases) {
    engine::Snapshot s;
    s.prefs.paused = c.paused;
    s.idle = c.idle;
    s.open = c.open;
    EXPECT_EQ(shell::status_text(s), c.want);
    // The tooltip is a fixed prefix and a middle dot before the same status text, so the two must
    // change together.
    EXPECT_EQ(shell::tray_menu(s, 0, std::nullopt).tooltip, std::string("vemlo · ") + c.want);
  }
}

// Reduces a menu to its item ids, with each separator written as "-", so the tests compare the
// layout without the texts.
std::vector<std::string> ids(const shell::TrayMenu& m) {
  std::vector<std::string> out;
  for (const auto& i : m.items) out.push_back(i.separator() ? "-" : i.id);
  return out;
}

TEST(Tray, ItemsForEveryCombination) {
  struct Case {
    bool connected, paused;
    std::optional<std::string> update;
    std::vector<std::string> want;
  };
  // A connection swaps the log-in item for the browser item after "open". Paused swaps "pause" for
  // "resume". A pending update version adds "update" between the second separator and "quit".
  // Every row starts with the two info rows and a separator.
  const std::vector<Case> cases = {
      {false, false, std::nullopt, {"now", "today", "-", "log-in", "open", "pause", "-", "quit"}},
      {false, true, std::nullopt, {"now", "today", "-", "log-in", "open", "resume", "-", "quit"}},
      {true, false, std::nullopt, {"now", "today", "-", "open", "open-vemlo", "pause", "-", "quit"}},
      {true, true, std::nullopt, {"now", "today", "-", "open", "open-vemlo", "resume", "-", "quit"}},
      {true, false, "2.4.0", {"now", "today", "-", "open", "open-vemlo", "pause", "-", "update", "quit"}},
      {false, true, "2.4.0", {"now", "today", "-", "log-in", "open", "resume", "-", "update", "quit"}},
  };
  for (const auto& c : cases) {
    engine::Snapshot s;
    // A default-constructed connection is enough to count as connected here.
    if (c.connected) s.connection.emplace();
    s.prefs.paused = c.paused;
    EXPECT_EQ(ids(shell::tray_menu(s, 0, c.update)), c.want) << c.connected << c.paused << c.update.has_value();
  }
}

TEST(Tray, TextsAndEnabledFlags) {
  engine::Snapshot s;
  s.open = running("Terminal");
  // 3'900'000 ms is the day's total and shows as "1:05". The version string, suffix included, goes
  // into the update label unchanged.
  const auto m = shell::tray_menu(s, 3'900'000, "2.4.0-beta.1");
  // The two info rows are disabled. Separators are disabled items with an empty id and empty text.
  // Every action item is enabled.
  const std::vector<TrayItem> want = {
      {"now", "Now: Terminal", false},
      {"today", "Today: 1:05", false},
      {"", "", false},
      {"log-in", "Log in to vemlo\u2026", true},
      {"open", "Open vemlo Desktop", true},
      {"pause", "Pause tracking", true},
      {"", "", false},
      {"update", "Restart to update to 2.4.0-beta.1", true},
      {"quit", "Quit vemlo", true},
  };
  EXPECT_EQ(m.items, want);
  // Switching to paused and connected with no update puts the desktop, browser and resume items at
  // indexes 3–5, because log-in drops out and "open" moves up one place.
  s.prefs.paused = true;
  s.connection.emplace();
  const auto p = shell::tray_menu(s, 0, std::nullopt);
  EXPECT_EQ(p.items[3], (TrayItem{"open", "Open vemlo Desktop", true}));
  EXPECT_EQ(p.items[4], (TrayItem{"open-vemlo", "Open vemlo in the browser", true}));
  EXPECT_EQ(p.items[5], (TrayItem{"resume", "Resume tracking", true}));
}

// Update source double: pending_version returns whatever the test stores in held, and
// install_pending only counts calls.
class Updates final : public shell::Updates {
 public:
  std::optional<std::string> held;
  int installs = 0;
  std::optional<std::string> pending_version() override { return held; }
  void install_pending() override { ++installs; }
};

class TrayMenu : public ::testing::Test {
 protected:
  // The update source is attached before the engine is managed. The engine gets the fake app's
  // host and stores its data in the temporary directory.
  void SetUp() override {
    shell.app.set_updates(updates);
    shell.app.manage(engine::Shared(support::engine_in(dir.path()), shell.app.host()));
  }
  // Members are destroyed in reverse order of declaration, so the directory outlives the shell and
  // the engine it holds.
  support::TempDir dir;
  fake::Shell shell;
  std::shared_ptr<Updates> updates = std::make_shared<Updates>();
};

TEST_F(TrayMenu, WindowAndExitItems) {
  shell::on_tray_menu(shell.app, "open");
  // "open" makes three window calls, in the order show, unminimize, focus.
  EXPECT_EQ(shell.platform.window_log, (std::vector<std::string>{"show", "unminimize", "focus"}));
  // Ids match only exactly. The info rows, an empty id, a different case and a trailing space all
  // do nothing, and they touch neither the window log nor the platform log.
  for (const char* id : {"now", "today", "", "Open", "pause "}) shell::on_tray_menu(shell.app, id);
  EXPECT_EQ(shell.platform.window_log.size(), 3u);
  EXPECT_TRUE(shell.platform.log().empty());
  shell::on_tray_menu(shell.app, "update");
  EXPECT_EQ(updates->installs, 1);
  // "quit" asks the platform to exit with code 0, and that is the only platform log entry in this
  // test.
  shell::on_tray_menu(shell.app, "quit");
  EXPECT_EQ(shell.platform.log(), std::vector<std::string>{"exit 0"});
}

TEST_F(TrayMenu, PauseAndResumeRunTheAction) {
  shell::on_tray_menu(shell.app, "pause");
  EXPECT_TRUE(shell.app.shared()->lock()->prefs.paused);
  shell::on_tray_menu(shell.app, "resume");
  EXPECT_FALSE(shell.app.shared()->lock()->prefs.paused);
  // Pause and resume each change prefs.paused in the shared state and emit one change event with a
  // null payload.
  EXPECT_EQ(shell.platform.log(), (std::vector<std::string>{"emit vemlo:changed null", "emit vemlo:changed null"}));
}

TEST_F(TrayMenu, NoWindowNothingHappens) {
  shell.platform.has_window = false;
  shell::on_tray_menu(shell.app, "open");
  // Without a window, both the menu item and show_main_window do nothing at all.
  shell::show_main_window(shell.app);
  EXPECT_TRUE(shell.platform.window_log.empty());
}

TEST_F(TrayMenu, ChangesRebuildTheTrayOnlyOnceItExists) {
  // No tray yet: the event still goes to the page.
  shell.app.shared()->emit(shell.app.shared()->lock());
  EXPECT_EQ(shell.platform.log(), std::vector<std::string>{"emit vemlo:changed null"});
  EXPECT_TRUE(shell.platform.menus().empty());
  ASSERT_EQ(shell.platform.create_tray({}, "vemlo"), "");
  updates->held = "2.4.0";
  // The refresh reads the pending version again, so with no connection and no pause the update
  // item lands at index 7, after now, today, -, log-in, open, pause and -.
  shell.app.refresh_tray();
  ASSERT_EQ(shell.platform.menus().size(), 1u);
  EXPECT_EQ(shell.platform.menus()[0].items[7].id, "update");
  EXPECT_EQ(shell.platform.log().size(), 2u);  // refresh emits nothing
}

// With one application in front nothing visible changes, yet the tray's
// total follows each new whole minute; the page counts by itself and hears
// only of the changes.
TEST_F(TrayMenu, TodayMovesOnInTheTrayAlone) {
  // Pins the local zone so the day that the total counts is the same on every machine.
  support::ScopedTimeZone tz("UTC");
  ASSERT_EQ(shell.platform.create_tray({}, "vemlo"), "");
  observe::Observation o;
  o.exe = "xcalc";
  o.app = "xcalc";
  o.can_read_titles = true;
  const std::int64_t t0 = 1'773'000'000'000;  // 2026-03-08T19:20:00Z
  // Sends 131 ticks one second apart (s = 0..130), all with the same observation, so the span runs
  // for 130 s, which is 2 whole minutes.
  for (std::int64_t s = 0; s <= 130; ++s) engine::tick(*shell.app.shared(), o, t0 + s * 1000);
  std::vector<std::string> shown;
  for (const auto& m : shell.platform.menus()) shown.push_back(m.items[0].text + ", " + m.items[1].text);
  // There are four menus: one before the span opens, one when xcalc opens, and one each as the
  // total passes 1 and 2 minutes, ending at "0:02" for 130 s.
  EXPECT_EQ(shown, (std::vector<std::string>{"Tracking, Today: 0:00", "Now: xcalc, Today: 0:00",
                                             "Now: xcalc, Today: 0:01", "Now: xcalc, Today: 0:02"}));
  // The last two menu rebuilds come without any change event; only two events reach the page.
  EXPECT_EQ(shell.platform.log(),
            (std::vector<std::string>{"create_tray 0 vemlo", "emit vemlo:changed null", "emit vemlo:changed null"}));
}

}  // namespace
