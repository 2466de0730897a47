/*
 * Tests the shell's start-up. Small helpers choose the base URL, the device name and the hidden
 * flag, and a fixed list gives the program's own names. shell::setup runs against a fake shell,
 * fake credentials and workers that only record their names. The Setup fixture may write
 * state.json and history files into a temporary app folder before setup reads them. Checks then
 * look at the engine's shared state under its lock, the fake platform's logs, the worker order and
 * the history files; later tests send second-instance and run events after setup.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "common/clock.hpp"
#include "common/version.hpp"
#include "engine/core/snapshot.hpp"
#include "engine/link/server_link.hpp"
#include "shell/assets.hpp"
#include "shell/fakes.hpp"
#include "shell/startup.hpp"
#include "store/days.hpp"
#include "store/files.hpp"
#include "store/state_json.hpp"
#include "support/day_files.hpp"
#include "support/fake_credentials.hpp"
#include "support/fixed_proxies.hpp"
#include "support/temp_dir.hpp"
#include "text/text.hpp"

#ifndef _WIN32
#include "support/pipes.hpp"
#endif

namespace {

namespace fs = std::filesystem;
using Opt = std::optional<std::string>;

// The default applies only when the variable is unset or empty. A single space is kept as given,
// so nothing is trimmed, and a trailing slash stays.
TEST(Startup, BaseUrl) {
  const std::vector<std::pair<Opt, std::string>> cases = {
      {std::nullopt, "https://vemlo.app"},
      {"", "https://vemlo.app"},
      {" ", " "},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
  };
  for (const auto& [env, want] : cases) EXPECT_EQ(shell::base_url(env), want) << env.value_or("(unset)");
}

// COMPUTERNAME wins over hostname, and an empty COMPUTERNAME gives the bare product name rather
// than falling back to the hostname.
TEST(Startup, DeviceName) {
  // "vemlo Desktop on " is 17 characters, so 63 x's make exactly 80 and are kept whole. Seventy
  // x's are cut to 62 plus a one-unit ellipsis, again 80.
  const std::string seventy(70, 'x');
  struct Case {
    Opt computername, hostname;
    std::string want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "vemlo Desktop"},
      {"", "box", "vemlo Desktop"},
      {std::nullopt, "box", "vemlo Desktop on box"},
      {"PC-1", "box", "vemlo Desktop on PC-1"},
      {seventy, std::nullopt, "vemlo Desktop on " + std::string(62, 'x') + "\u2026"},
      {std::string(63, 'x'), std::nullopt, "vemlo Desktop on " + std::string(63, 'x')},
  };
  for (const auto& c : cases) {
    const auto name = shell::device_name(c.computername, c.hostname);
    EXPECT_EQ(name, c.want);
    // Every name stays within 80 UTF-16 code units, whatever its input.
    EXPECT_LE(text::utf16_len(name), 80u);
  }
}

// Only an exact "--hidden" counts, in any position after the program name; a different case, a
// value, a single dash or a trailing space do not.
TEST(Startup, HiddenArgument) {
  using Args = std::vector<std::string>;
  const std::vector<std::pair<Args, bool>> cases = {
      {{"vemlo-desktop"}, false},
      {{"vemlo-desktop", "--hidden"}, true},
      {{"vemlo-desktop", "--Hidden"}, false},
      {{"vemlo-desktop", "--hidden=1"}, false},
      {{"vemlo-desktop", "-hidden"}, false},
      {{"vemlo-desktop", "--hidden "}, false},
      {{"vemlo-desktop", "x", "--hidden"}, true},
  };
  for (const auto& [args, want] : cases) EXPECT_EQ(shell::has_hidden(args), want) << args.back();
}

// The order is checked, and the first entry must match the context's identifier.
TEST(Startup, OwnNames) {
  const std::vector<std::string_view> want = {"com.plimsode.vemlo-desktop", "vemlo-desktop", "vemlo desktop",
                                              "vemlo-desktop.exe", "vemlo desktop.exe"};
  EXPECT_EQ(std::vector<std::string_view>(shell::kOwnNames.begin(), shell::kOwnNames.end()), want);
  EXPECT_EQ(shell::kOwnNames[0], shell::generate_context().identifier);
}

// Times are milliseconds, as now_ms gives them.
Span editor_span(std::string id, std::int64_t started, std::int64_t ended) {
  Span s;
  s.id = std::move(id);
  s.app = "Editor";
  s.bundleId = "editor";
  s.startedAt = started;
  s.endedAt = ended;
  return s;
}

class Setup : public ::testing::Test {
 protected:
  // No COMPUTERNAME and hostname "box" make the device name "vemlo Desktop on box". Port 1 on
  // loopback keeps the base URL off any real service.
  shell::Environment env(std::vector<std::string> args = {"vemlo-desktop"}) {
    return {.app_data_dir = dir / "app",
            .base_url = "http://127.0.0.1:1",
            .computername = std::nullopt,
            .hostname = "box",
            .args = std::move(args)};
  }
  // Each worker only records its name, so a test can check which were started and in what order
  // without running them.
  shell::Workers workers() {
    return {.credentials = credentials,
            .observer = [this](engine::Shared) { started.push_back("observer"); },
            .agents = [this](engine::Shared) { started.push_back("agents"); },
            .server = [this](engine::Shared) { started.push_back("server"); }};
  }
  fs::path data() const { return dir / "app" / "data"; }
  // State is written where setup reads it, so a test can choose prefs or an open span before
  // start-up.
  void write_state(const State& s) {
    fs::create_directories(data());
    std::ofstream(data() / "state.json") << store::write_state(s);
  }
  // A state whose span still ran when the program last ended, and the history folder.
  Span leave_span_running(std::int64_t now) {
    State s;
    s.tracker.open = editor_span("left-over", now - 600'000, now - 300'000);
    write_state(s);
    fs::create_directories(data() / "history");
    return *s.tracker.open;
  }

  support::TempDir dir;
  fake::Shell shell;
  std::vector<std::string> started;
  std::shared_ptr<fake::Credentials> credentials = std::make_shared<fake::Credentials>();
};

// With no state file and no token, setup creates the history folder and fills the shared state
// from the environment.
TEST_F(Setup, FreshStart) {
  ASSERT_TRUE(shell::setup(shell.app, env(), workers()));
  EXPECT_TRUE(fs::is_directory(data() / "history"));
  const auto& shared = *shell.app.shared();
  {
    auto g = shared.lock();
    EXPECT_EQ(g->base_url, "http://127.0.0.1:1");
    EXPECT_EQ(g->version, kVersion);
    EXPECT_EQ(g->device_name, "vemlo Desktop on box");
    EXPECT_EQ(g->own_names.size(), 5u);
    EXPECT_FALSE(g->device_token);
    EXPECT_FALSE(g->changed);
  }
  // The tray exists before the first change, which builds its menu.
  EXPECT_EQ(shell.platform.log(),
            (std::vector<std::string>{"create_tray " + std::to_string(shell::kTrayIconPngSize) + " vemlo",
                                      "launch_at_login on", "emit vemlo:changed null"}));
  // The first change builds one menu, whose first item is Tracking.
  ASSERT_EQ(shell.platform.menus().size(), 1u);
  EXPECT_EQ(shell.platform.menus()[0].items[0].text, "Tracking");
  // The workers start in this order: observer, agents, then server.
  EXPECT_EQ(started, (std::vector<std::string>{"observer", "agents", "server"}));
  // Without --hidden the window is shown, unminimized and focused.
  EXPECT_EQ(shell.platform.window_log, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

// With --hidden the window is minimized before it is shown, and the token comes from the
// credentials store.
TEST_F(Setup, HiddenStartsMinimizedAndTokenIsRead) {
  credentials->put("secret");
  ASSERT_TRUE(shell::setup(shell.app, env({"vemlo-desktop", "--hidden"}), workers()));
  EXPECT_EQ(shell.platform.window_log, (std::vector<std::string>{"minimize", "show"}));
  EXPECT_EQ(shell.app.shared()->lock()->device_token, "secret");
}

// The shell's proxy settings reach every request the engine makes; without
// them the handles leave the choice to the environment.
TEST_F(Setup, TheProxySettingsReachTheApiHandles) {
  // The same resolver object reaches both API contexts, whichever flag is passed. Without one, the
  // handles hold nullptr.
  const auto proxies = std::make_shared<const support::FixedProxies>(net::Route{});
  shell::Environment e = env();
  e.proxies = proxies;
  ASSERT_TRUE(shell::setup(shell.app, e, workers()));
  EXPECT_EQ(engine::api_context(*shell.app.shared(), true).http_client.proxies, proxies);
  EXPECT_EQ(engine::api_context(*shell.app.shared(), false).http_client.proxies, proxies);

  fake::Shell plain;
  ASSERT_TRUE(shell::setup(plain.app, env(), workers()));
  EXPECT_EQ(engine::api_context(*plain.app.shared(), true).http_client.proxies, nullptr);
}

// The engine writes and deletes the token in the store set-up read it from:
// a disconnect must leave nothing for the next start to read.
TEST_F(Setup, TheEngineKeepsTheStoreTheTokenCameFrom) {
  // The log shows the store opened and read at setup, then opened again and the entry removed at
  // disconnect, which clears the stored secret.
  credentials->put("secret");
  ASSERT_TRUE(shell::setup(shell.app, env(), workers()));
  const engine::Shared& shared = *shell.app.shared();
  {
    auto g = shared.lock();
    EXPECT_EQ(g->device_token, "secret");
    EXPECT_EQ(g->credentials, credentials);
  }
  engine::disconnect(shared, false);
  EXPECT_FALSE(credentials->secret());
  EXPECT_EQ(credentials->log(), (std::vector<std::string>{"open", "read", "open", "remove"}));
}

// An empty stored text counts as no token. A store that refuses the entry or is missing gives none
// either, and the shared state keeps the store it was given, null included.
TEST_F(Setup, TokenAsTheStoreAnswers) {
  struct Case {
    const char* name;
    bool has_store;
    bool available;
    std::optional<std::string> stored;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"stored token", true, true, "tok en \u00e9", "tok en \u00e9"},
      {"empty text", true, true, "", std::nullopt},
      {"no entry", true, true, std::nullopt, std::nullopt},
      {"store refuses the entry", true, false, "secret", std::nullopt},
      {"no store on this system", false, true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    fake::Shell fresh;
    auto store = std::make_shared<fake::Credentials>();
    store->available = c.available;
    if (c.stored) store->put(*c.stored);
    auto w = workers();
    w.credentials = c.has_store ? store : nullptr;
    ASSERT_TRUE(shell::setup(fresh.app, env(), w)) << c.name;
    auto g = fresh.app.shared()->lock();
    EXPECT_EQ(g->device_token, c.want) << c.name;
    EXPECT_EQ(g->credentials, w.credentials) << c.name;
  }
}

// A missing window does not fail setup when --hidden is given.
TEST_F(Setup, HiddenWithoutAWindowStillSucceeds) {
  shell.platform.has_window = false;
  EXPECT_TRUE(shell::setup(shell.app, env({"vemlo-desktop", "--hidden"}), workers()));
}

// With launchAtLogin off in the saved state, setup never touches the launch-at-login setting.
TEST_F(Setup, LaunchAtLoginOffIsLeftAlone) {
  State s;
  s.prefs.launchAtLogin = false;
  write_state(s);
  ASSERT_TRUE(shell::setup(shell.app, env(), workers()));
  for (const auto& line : shell.platform.log()) EXPECT_FALSE(line.starts_with("launch_at_login")) << line;
}

// Without an app data folder setup fails, and a tray error comes back as setup's error text. In
// neither case does any worker start.
TEST_F(Setup, FailuresOfTheDataFolderAndTheTray) {
  auto e = env();
  e.app_data_dir.reset();
  EXPECT_FALSE(shell::setup(shell.app, e, workers()));
  fake::Shell other;
  other.platform.tray_error = "no tray";
  const auto r = shell::setup(other.app, env(), workers());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no tray");
  EXPECT_TRUE(started.empty());
}

// A day file 91 days old is pruned and one 89 days old is kept, and a file whose name is not a day
// key is left alone. The left-over span is closed and written into the file for the day it
// started.
TEST_F(Setup, EndsTheLeftOverSpanAndPrunesHistory) {
  const std::int64_t now = now_ms();
  const Span left = leave_span_running(now);
  const fs::path history = data() / "history";
  const std::string old_day = store::day_key(now - 91 * store::kDayMs);
  const std::string kept_day = store::day_key(now - 89 * store::kDayMs);
  for (const auto& name : {old_day, kept_day, std::string("zz-notes")})
    std::ofstream(history / (name + ".json")) << "[]";

  ASSERT_TRUE(shell::setup(shell.app, env(), workers()));
  EXPECT_FALSE(fs::exists(history / (old_day + ".json")));
  EXPECT_TRUE(fs::exists(history / (kept_day + ".json")));
  EXPECT_TRUE(fs::exists(history / "zz-notes.json"));
  auto g = shell.app.shared()->lock();
  EXPECT_FALSE(g->tracker.open);
  const auto day = store::read_file(store::day_file(history, store::day_key(left.startedAt)));
  ASSERT_TRUE(day);
  EXPECT_NE(day->find("left-over"), std::string::npos);
}

#ifndef _WIN32
// A named pipe where a day file belongs held the start in the snapshot, under
// the engine lock, with no window and no tray, for good. It is an empty day.
TEST_F(Setup, APipeAtADayFileDoesNotHoldTheStart) {
  using namespace std::chrono_literals;
  // Pipes sit at yesterday's, today's and tomorrow's day files. Setup must return within 30
  // seconds and still show the window.
  const std::int64_t now = now_ms();
  const Span left = leave_span_running(now);
  const fs::path history = data() / "history";
  // Today's file and its neighbours, should midnight pass during the test.
  std::vector<fs::path> pipes;
  for (const std::int64_t day : {-1, 0, 1}) {
    pipes.push_back(store::day_file(history, store::day_key(now + day * store::kDayMs)));
    support::make_pipe(pipes.back());
  }

  std::expected<void, std::string> result;
  EXPECT_TRUE(support::returns_within(30s, pipes, [&] { result = shell::setup(shell.app, env(), workers()); }));
  ASSERT_TRUE(result);
  EXPECT_EQ(shell.platform.window_log, (std::vector<std::string>{"show", "unminimize", "focus"}));
  // The left-over span's day is written in place of its pipe.
  const fs::path left_day = store::day_file(history, store::day_key(left.startedAt));
  // symlink_status checks the path itself, so the left-over span's day must now be a regular file
  // rather than the pipe.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(left_day)));
  const auto spans = support::read_spans(left_day);
  ASSERT_TRUE(spans);
  ASSERT_EQ(spans->size(), 1u);
  EXPECT_EQ((*spans)[0].id, "left-over");
}
#endif

// A second start brings the window forward. Any run event other than exit keeps the running span
// open; exit ends it and writes it to its start day's file.
TEST_F(Setup, ExitEndsTheRunningSpanAndSecondStartBringsTheWindowForward) {
  ASSERT_TRUE(shell::setup(shell.app, env(), workers()));
  const std::int64_t now = now_ms();
  {
    auto g = shell.app.shared()->lock();
    g->tracker.open = editor_span("running", now - 120'000, now - 1'000);
  }
  shell.platform.window_log.clear();
  shell::on_second_instance(shell.app);
  EXPECT_EQ(shell.platform.window_log, (std::vector<std::string>{"show", "unminimize", "focus"}));
  shell::on_run_event(shell.app, shell::RunEvent::other);
  EXPECT_TRUE(shell.app.shared()->lock()->tracker.open);
  shell::on_run_event(shell.app, shell::RunEvent::exit);
  EXPECT_FALSE(shell.app.shared()->lock()->tracker.open);
  const auto day = store::read_file(store::day_file(data() / "history", store::day_key(now - 120'000)));
  ASSERT_TRUE(day);
  EXPECT_NE(day->find("running"), std::string::npos);
}

}  // namespace
