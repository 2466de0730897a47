// The update flow inside the shell: its dialogs through the shell's dialog
// layer, the tray's "update" item, and the host's beta and check operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "common/version.hpp"
#include "release_kit.hpp"
#include "release_server.hpp"
#include "shell/app.hpp"
#include "shell/config.hpp"
#include "shell/fakes.hpp"
#include "shell/update_flow.hpp"
#include "support/engine.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "updater/config.hpp"
#include "updater/semver.hpp"

namespace {

using namespace std::chrono_literals;

// The releases offered are set against the version this build carries, so
// raising the project's version changes nothing here.
const std::string kRunning(kVersion);
// Offers as newer the running version with the minor raised by one and the patch set to zero, so a
// running 2.3.x is offered 2.4.0; when kVersion does not parse, the result is a non-version text,
// and every release published and every text expected is built from it.
std::string next_minor() {
  const auto v = updater::parse_version(kVersion);
  if (!v) return "unparsable " + kRunning;
  return std::to_string(v->major) + "." + std::to_string(v->minor + 1) + ".0";
}
const std::string kNewer = next_minor();
// By semver ordering this pre-release sorts after every 2.3.x and before 2.4.0, so it is newer
// than the running build yet below the stable kNewer.
const std::string kNewerBeta = kNewer + "-beta.1";

// Dialogs that keep every question's answer for the test to give.
class Dialogs final : public shell::Dialogs {
 public:
  // One record per dialog, in the order shown; message dialogs leave yes and no empty, and
  // questions keep kind at info.
  struct Shown {
    std::string title, text, yes, no;
    Kind kind = Kind::info;
  };
  // Keeps no callback, so indexes into answers_ count only questions; answer(i) and shown()[i]
  // name the same dialog only while no message came before it.
  void message(std::string title, std::string text, Kind kind) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({std::move(title), std::move(text), "", "", kind});
  }
  // The callback is stored rather than called, so the flow stays waiting on the question until the
  // test calls answer.
  void ask(std::string title, std::string text, std::string yes, std::string no,
           std::function<void(bool)> answer) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({std::move(title), std::move(text), std::move(yes), std::move(no)});
    answers_.push_back(std::move(answer));
  }
  std::vector<Shown> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Polls through support::eventually until at least n dialogs are recorded, since dialogs are
  // raised from the shell's own threads.
  bool wait_for(std::size_t n) const {
    return support::eventually([&] { return shown().size() >= n; });
  }
  // at throws std::out_of_range for a question that was never asked.
  void answer(std::size_t i, bool yes) {
    std::function<void(bool)> a;
    {
      std::lock_guard lock(mutex_);
      a = answers_.at(i);
    }
    // Called after the lock is released, so a callback that raises another dialog can lock mutex_
    // again; std::mutex is not recursive and would deadlock.
    a(yes);
  }

 private:
  // Mutable so that the const shown and wait_for can lock it.
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  std::vector<std::function<void(bool)>> answers_;
};

// Threads the shell starts, joined when the test ends.
struct Threads {
  ~Threads() {
    // Every spawned thread is joined here, so a task that never ends holds the test at teardown.
    for (auto& t : list) t.join();
  }
  void spawn(std::function<void()> task) {
    // The shell may spawn from its own threads, so the list is guarded; each thread starts running
    // inside emplace_back.
    std::lock_guard lock(mutex);
    list.emplace_back(std::move(task));
  }
  std::mutex mutex;
  std::vector<std::thread> list;
};

class ShellLink : public testing::Test {
 protected:
  void SetUp() override {
    // The engine lives under the test's temporary folder, so no test reads another test's state.
    app.manage(engine::Shared(support::engine_in(dir / "app"), app.host()));
    (void)platform.create_tray({}, "vemlo");
    updater::Settings s = shell::shipped_update_settings(app);
    // Both channels point at the local server, and the kit's public key is set so that packages
    // signed by kit.sign verify; publish writes only under linux/x86_64.
    s.stable.endpoints = {server.url("/stable/{{target}}/{{arch}}/latest.json")};
    s.stable.public_key = kit.public_key();
    s.beta_endpoint = server.url("/beta/{{target}}/{{arch}}/latest.json");
    app.set_updates(shell::update_flow(app, {"vemlo-desktop", "--hidden"}, std::move(s)));
  }

  // Puts a package whose bytes are "program <version>" and a release file naming it for
  // linux-x86_64, signed over those same bytes; publishing again on a channel replaces that
  // channel's release file.
  void publish(const std::string& channel, const std::string& version) {
    const std::string package = "/" + channel + "/pkg-" + version;
    server.put(package, "program " + version);
    server.put("/" + channel + "/linux/x86_64/latest.json",
               R"({"version":")" + version + R"(","platforms":{"linux-x86_64":{"url":")" + server.url(package) +
                   R"(","signature":")" + kit.sign("program " + version) + R"("}}})");
  }

  std::vector<std::string> last_menu_ids() const {
    std::vector<std::string> ids;
    const auto menus = platform.menus();
    if (menus.empty()) return ids;
    // Separators become "-" and other items "id:text", so the update item reads "update:Restart to
    // update to <version>"; with no menu recorded the list is empty.
    for (const auto& item : menus.back().items) ids.push_back(item.separator() ? "-" : item.id + ":" + item.text);
    return ids;
  }

  bool tray_offers(const std::string& text) const {
    const auto ids = last_menu_ids();
    return std::find(ids.begin(), ids.end(), "update:" + text) != ids.end();
  }

  Threads threads;
  support::TempDir dir;
  support::ReleaseServer server;
  support::ReleaseKit kit{dir / "kit"};
  fake::Platform platform;
  Dialogs dialogs;
  // Background tasks of the shell go to threads, so each one is joined when the fixture ends.
  shell::App app{shell::generate_context(), platform, dialogs,
                 [this](std::function<void()> t) { threads.spawn(std::move(t)); }};
};

TEST_F(ShellLink, TheFirstCheckRunsAtStartAndAnUpdateIsOfferedInADialogAndTheTray) {
  publish("stable", kNewer);
  // start runs the first check with no manual request, and the update question is the first
  // dialog.
  app.updates().start();
  ASSERT_TRUE(dialogs.wait_for(1));
  const auto q = dialogs.shown()[0];
  EXPECT_EQ(q.title, "Update available");
  EXPECT_EQ(q.text,
            "vemlo Desktop " + kNewer + " is ready. Restart now to update? Tracking goes on right after the restart.");
  EXPECT_EQ(q.yes, "Restart now");
  EXPECT_EQ(q.no, "Later");
  EXPECT_EQ(app.updates().pending_version(), kNewer);
  EXPECT_TRUE(tray_offers("Restart to update to " + kNewer));

  // "Later" keeps it; asking for a check offers it again without asking the server.
  dialogs.answer(0, false);
  // Counting requests before the second check shows that the held update is offered again without
  // a new request.
  const auto requests = server.seen().size();
  app.host()->check_updates();
  ASSERT_TRUE(dialogs.wait_for(2));
  EXPECT_EQ(dialogs.shown()[1].title, "Update available");
  EXPECT_EQ(server.seen().size(), requests);
  EXPECT_EQ(app.updates().pending_version(), kNewer);
}

TEST_F(ShellLink, AManualCheckWithNothingNewSaysSoInCheckForUpdates) {
  publish("stable", kRunning);
  app.updates().start();
  // Waiting for the start check to reach the server makes the first dialog the manual check's own
  // answer.
  ASSERT_TRUE(server.wait_for_requests(1));
  app.host()->check_updates();
  ASSERT_TRUE(dialogs.wait_for(1));
  EXPECT_EQ(dialogs.shown()[0].title, "Check for updates");
  EXPECT_EQ(dialogs.shown()[0].text, "vemlo Desktop " + kRunning + " is the newest version.");
}

TEST_F(ShellLink, SwitchingBetaOnChecksAtOnceAndSwitchingItOffDropsTheHeldPreRelease) {
  publish("stable", kRunning);
  publish("beta", kNewerBeta);
  app.updates().start();
  ASSERT_TRUE(server.wait_for_requests(1));
  app.shared()->lock()->prefs.beta = true;
  app.host()->beta_changed(true);
  ASSERT_TRUE(dialogs.wait_for(1));
  EXPECT_EQ(app.updates().pending_version(), kNewerBeta);
  EXPECT_TRUE(tray_offers("Restart to update to " + kNewerBeta));

  app.shared()->lock()->prefs.beta = false;
  app.host()->beta_changed(false);
  // Checked at once without waiting: switching beta off drops the held pre-release before
  // beta_changed returns.
  EXPECT_FALSE(app.updates().pending_version());
  EXPECT_FALSE(tray_offers("Restart to update to " + kNewerBeta));
  const auto ids = last_menu_ids();
  // With the update item gone, the quit item is again the last in the menu.
  EXPECT_EQ(ids.back(), "quit:Quit vemlo");
}

TEST_F(ShellLink, BeforeTheFlowStartsNothingIsHeldAndTheHostsOperationsDoNothing) {
  app.host()->beta_changed(true);
  app.host()->check_updates();
  // Without start, neither operation makes a request, shows a dialog or holds a release.
  EXPECT_FALSE(app.updates().pending_version());
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_TRUE(server.seen().empty());
}

// The installer ends the process without a word to the toolkit, whose
// notification area would keep showing the icon of a process that is gone.
TEST_F(ShellLink, BeforeTheInstallerEndsTheProcessTheTrayIconIsTakenAway) {
  // Built on its own, without an update flow; before_exit must remove the tray exactly once, as
  // counted in the platform's log.
  shell::UpdateShell update_shell(app, {"vemlo-desktop"});
  update_shell.before_exit();
  const auto log = platform.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "remove_tray"), 1) << testing::PrintToString(log);
}

TEST(ShippedConfiguration, NamesTheUpdaterConstants) {
  const auto c = shell::generate_context();
  // The shipped context names the updater's stable endpoint and public key constants, and installs
  // on Windows in passive mode.
  EXPECT_EQ(c.updater.endpoints, (std::vector<std::string>{updater::stable_endpoint()}));
  EXPECT_EQ(c.updater.public_key, updater::kPublicKey);
  EXPECT_EQ(c.updater.windows_install_mode, "passive");
}

}  // namespace
