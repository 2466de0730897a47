// The X11 layer against a real X server: a private Xvfb with openbox as the
// window manager (it keeps _NET_ACTIVE_WINDOW), test windows run from copies
// of one small program under chosen executable names, xdotool for activation
// and input. Every process started here is ended here; should the test die,
// the kernel ends them with it.
#include "observe/x11.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "observe/loop.hpp"
#include "support/needs.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using support::Child;
using support::eventually;
using support::read_line;
using support::run_command;
using support::spawn;
using support::start_xvfb;
using support::stop_child;
using support::wait_exit;
using support::Xvfb;

std::map<std::string, std::string> session_env(const std::string& display, const fs::path& home) {
  return {{"DISPLAY", display},
          {"HOME", home.string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"XDG_CACHE_HOME", (home / "cache").string()},
          {"XDG_DATA_HOME", (home / "data").string()},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
          {"NO_AT_BRIDGE", "1"}};
}

// ---- the fixtures: one server per test, with or without a window manager

class X11Server : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    auto server = start_xvfb(dir_ / "xvfb.log", "800x600x24", server_args());
    if (!server) VEMLO_NEEDS("an X server (Xvfb; scripts/setup installs it)");
    xvfb_ = *server;
    env_ = session_env(xvfb_.display, dir_.path());
  }

  void TearDown() override {
    for (auto& w : windows_) stop_child(w);
    stop_child(wm_);
    stop_child(xvfb_.child);
    if (HasFailure() && !dir_.path().empty()) {
      std::cerr << "logs of the X server, window manager and windows kept in " << dir_.path() << "\n";
      dir_.keep();
    }
  }

  // Runs the test window program under the executable name `exe_name`;
  // returns its window id once it is mapped.
  std::string open_window(const std::string& exe_name, std::vector<std::string> args) {
    const fs::path copy = dir_ / "bin" / exe_name;
    fs::create_directories(copy.parent_path());
    fs::copy_file(VEMLO_X11_TEST_WINDOW, copy, fs::copy_options::overwrite_existing);
    args.insert(args.begin(), copy.string());
    Child c = spawn(args, env_, dir_ / "windows.log", true);
    EXPECT_GT(c.pid, 0);
    windows_.push_back(c);
    const auto id = read_line(c.out, 10s);
    EXPECT_TRUE(id.has_value()) << exe_name << " showed no window";
    return id.value_or("");
  }

  virtual std::vector<std::string> server_args() const { return {}; }

  bool xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_command(args, env_, dir_ / "xdotool.log");
  }

  support::TempDir dir_{"vemlo-x11-"};
  Xvfb xvfb_;
  std::map<std::string, std::string> env_;
  Child wm_;
  std::vector<Child> windows_;
};

struct WindowCase {
  std::string exe_file;
  std::vector<std::string> args;
  std::string title;
  std::optional<std::string> exe, app;
};

std::string host_name() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

class X11Observer : public X11Server {
 protected:
  void SetUp() override {
    X11Server::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Openbox runs its start-up command once it handles requests; a window
    // mapped before that (even after it has claimed the screen) can be lost.
    const fs::path ready = dir_ / "wm-ready";
    wm_ = spawn({"openbox", "--startup", "touch " + ready.string()}, env_, dir_ / "openbox.log");
    ASSERT_GT(wm_.pid, 0) << "openbox did not start";
    ASSERT_TRUE(eventually([&] { return fs::exists(ready); }))
        << "openbox did not take over the display " << xvfb_.display;
  }

  // Opens a window for each case, then raises them in turn, `rounds` times
  // over, and checks each sample against its case.
  void expect_each_window(const std::vector<WindowCase>& cases, int rounds) {
    std::vector<std::string> ids;
    for (const auto& c : cases) ids.push_back(open_window(c.exe_file, c.args));
    auto sampler = observe::x11::make_sampler(xvfb_.display);
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", ids[i]})) << c.exe_file;
        observe::Observation obs;
        EXPECT_TRUE(eventually(
            [&] {
              obs = sampler->sample();
              return obs.title == c.title;
            },
            5s))
            << c.exe_file << ": title " << obs.title.value_or("(none)");
        EXPECT_EQ(obs.exe, c.exe) << c.exe_file;
        EXPECT_EQ(obs.app, c.app) << c.exe_file;
        EXPECT_TRUE(obs.can_read_titles);
        // Nothing of the browser or microphone signals exists here.
        EXPECT_EQ(obs.url, std::nullopt);
        EXPECT_EQ(obs.page_title, std::nullopt);
        EXPECT_EQ(obs.browser, std::nullopt);
        EXPECT_FALSE(obs.mic_in_use);
        EXPECT_TRUE(obs.mic_apps.empty());
      }
    }
  }
};

TEST_F(X11Observer, ReportsTheTitleAndExecutableOfEachWindowRaisedInTurn) {
  // Twice round, so every window is also raised after another one.
  expect_each_window(
      {
          {"Slack.EXE", {"--net-name", "Standup – général ✓"}, "Standup – général ✓", "slack.exe", "slack"},
          // The UTF-8 name wins over the old one.
          {"Setup.exe.exe",
           {"--net-name", "Installer", "--wm-name", "Old name"},
           "Installer",
           "setup.exe.exe",
           "setup"},
          // Only the old Latin-1 name.
          {"ÉDIT", {"--wm-name", "Café notes"}, "Café notes", "édit", "édit"},
          // A window that names no process (as many programs of the older
          // toolkits do): the server knows which process made it.
          {"Calculator", {"--wm-name", "Calculator", "--no-pid"}, "Calculator", "calculator", "calculator"},
          {"anonymous",
           {"--net-name", "No process", "--no-pid", "--machine", host_name()},
           "No process",
           "anonymous",
           "anonymous"},
          // The process id of a window from another machine means nothing
          // here, announced or not.
          {"remote", {"--net-name", "Remote", "--machine", "elsewhere.invalid"}, "Remote", std::nullopt, std::nullopt},
          {"remote-quiet",
           {"--net-name", "Remote quiet", "--no-pid", "--machine", "elsewhere.invalid"},
           "Remote quiet",
           std::nullopt,
           std::nullopt},
          {"Local", {"--net-name", "Local", "--machine", host_name()}, "Local", "local", "local"},
      },
      2);
}

// A window keeps its place in front while its program renames it (a browser
// changing tabs, an editor opening a file): each sample shows the name of the
// moment, whichever of the two names the program writes.
TEST_F(X11Observer, FollowsATitleThatChangesWhileTheWindowStaysInFront) {
  struct Rename {
    std::string exe_file;
    std::vector<std::string> args;
    std::string first, property, format, second;
  };
  const std::string other = open_window("Terminal", {"--net-name", "Shell"});
  auto sampler = observe::x11::make_sampler(xvfb_.display);
  const auto rename = [&](const std::string& id, const Rename& r, const std::string& text) {
    return run_command({"xprop", "-id", id, "-f", r.property, r.format, "-set", r.property, text}, env_,
                       dir_ / "xprop.log");
  };
  const auto shows = [&](const Rename& r, const std::string& title) {
    observe::Observation obs;
    EXPECT_TRUE(eventually(
        [&] {
          obs = sampler->sample();
          return obs.title == title;
        },
        5s))
        << r.exe_file << ": expected " << title << ", title " << obs.title.value_or("(none)");
    EXPECT_EQ(obs.app, r.exe_file) << title;
  };
  for (const Rename& r :
       {Rename{"browser", {"--net-name", "First page"}, "First page", "_NET_WM_NAME", "8u", "Second page ✓"},
        Rename{"editor", {"--wm-name", "notes.txt"}, "notes.txt", "WM_NAME", "8s", "plan.txt"}}) {
    const std::string id = open_window(r.exe_file, r.args);
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", id}));
    shows(r, r.first);
    // Samples in between, so that what the sampler knows is not fresh.
    for (int i = 0; i < 3; ++i) sampler->sample();
    ASSERT_TRUE(rename(id, r, r.second));
    shows(r, r.second);
    // Renamed while another window is in front: read again on the way back.
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", other}));
    EXPECT_TRUE(eventually([&] { return sampler->sample().title == "Shell"; }));
    ASSERT_TRUE(rename(id, r, r.first));
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", id}));
    shows(r, r.first);
  }
}

// A server without the X-Resource extension cannot say which process made a
// window: only the announced process id names one.
class X11ObserverWithoutClientIds : public X11Observer {
 protected:
  std::vector<std::string> server_args() const override { return {"-extension", "X-Resource"}; }
};

TEST_F(X11ObserverWithoutClientIds, OnlyAWindowThatNamesItsProcessHasAnExecutable) {
  expect_each_window(
      {{"announced", {"--net-name", "Announced"}, "Announced", "announced", "announced"},
       {"Calculator", {"--wm-name", "Calculator", "--no-pid"}, "Calculator", std::nullopt, std::nullopt}},
      1);
}

TEST_F(X11Observer, IdleSecondsGrowWithoutInputAndFallAfterInput) {
  auto sampler = observe::x11::make_sampler(xvfb_.display);
  ASSERT_TRUE(xdotool({"mousemove", "5", "5"}));
  const double first = sampler->sample().idle_seconds;
  std::this_thread::sleep_for(1500ms);
  const double later = sampler->sample().idle_seconds;
  EXPECT_GE(later - first, 1.0) << "first " << first << " s, later " << later << " s";
  ASSERT_TRUE(xdotool({"mousemove", "50", "60"}));
  const double after_input = sampler->sample().idle_seconds;
  EXPECT_LT(after_input, later) << "after input " << after_input << " s, before " << later << " s";
}

TEST_F(X11Observer, AServerThatGoesAwayGivesEmptySamplesUntilItIsBack) {
  const std::string id = open_window("editor", {"--net-name", "Before"});
  auto sampler = observe::x11::make_sampler(xvfb_.display);
  ASSERT_TRUE(xdotool({"windowactivate", "--sync", id}));
  observe::Observation before;
  ASSERT_TRUE(eventually(
      [&] {
        before = sampler->sample();
        return before.title == "Before";
      },
      5s));

  for (auto& w : windows_) stop_child(w);
  stop_child(wm_);
  stop_child(xvfb_.child);

  // The loop keeps going over a lost server, one empty sample per turn.
  std::stop_source stop;
  std::vector<observe::Observation> seen;
  observe::run(
      *sampler,
      [&](observe::Observation& obs) {
        seen.push_back(obs);
        if (seen.size() == 3) stop.request_stop();
      },
      stop.get_token(), 10ms);
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& obs : seen) EXPECT_EQ(obs, observe::Observation{});

  // A server on the same display again: the sampler connects anew.
  Child again = spawn({"Xvfb", xvfb_.display, "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"}, {},
                      dir_ / "xvfb-again.log");
  ASSERT_GT(again.pid, 0);
  xvfb_.child = again;  // ended by TearDown
  EXPECT_TRUE(eventually([&] { return sampler->sample().can_read_titles; }))
      << "no new connection to " << xvfb_.display;
}

TEST_F(X11Server, FollowsTheInputFocusWithoutAWindowManager) {
  open_window("Focused.exe", {"--net-name", "Focused", "--focus"});
  auto sampler = observe::x11::make_sampler(xvfb_.display);
  observe::Observation obs;
  EXPECT_TRUE(eventually(
      [&] {
        obs = sampler->sample();
        return obs.title == "Focused";
      },
      5s))
      << "title " << obs.title.value_or("(none)");
  EXPECT_EQ(obs.exe, "focused.exe");
  EXPECT_EQ(obs.app, "focused");
}

TEST_F(X11Server, AnActiveWindowThatIsGoneGivesNoTitleAndNoProcess) {
  open_window("gone", {"--vanish-active"});
  auto sampler = observe::x11::make_sampler(xvfb_.display);
  for (int i = 0; i < 2; ++i) {
    const observe::Observation obs = sampler->sample();
    EXPECT_TRUE(obs.can_read_titles);  // the connection is fine
    EXPECT_EQ(obs.title, std::nullopt);
    EXPECT_EQ(obs.exe, std::nullopt);
    EXPECT_EQ(obs.app, std::nullopt);
  }
}

TEST(X11ObserverWithoutServer, EverySampleIsEmptyAndTheLoopGoesOn) {
  auto sampler = observe::x11::make_sampler("not-a-display");
  std::stop_source stop;
  int samples = 0;
  observe::run(
      *sampler,
      [&](observe::Observation& obs) {
        EXPECT_EQ(obs, observe::Observation{});
        if (++samples == 3) stop.request_stop();
      },
      stop.get_token(), 1ms);
  EXPECT_EQ(samples, 3);
}

}  // namespace
