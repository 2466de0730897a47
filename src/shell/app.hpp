// The application handle: the configuration, the toolkit, the managed engine
// and the update flow. The engine sees it as its engine::Host (AppHost in
// app.cpp); the tray, the commands and the start-up reach everything through
// it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/detached.hpp"
#include "engine/core/shared.hpp"
#include "shell/config.hpp"
#include "shell/platform.hpp"
#include "shell/updates.hpp"

namespace engine {
struct Snapshot;
}

namespace shell {

// Runs a task on a thread of its own that is never joined: spawn_detached
// in the program, the tests' own in tests.
using Spawn = std::function<void(std::function<void()>)>;

inline constexpr std::string_view kChangedEvent = "vemlo:changed";

class App {
 public:
  App(Context context, Platform& platform, Dialogs& dialogs, Spawn spawn = spawn_detached);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const Context& context() const { return context_; }
  Platform& platform() const { return platform_; }
  Dialogs& dialogs() const { return dialogs_; }
  void spawn(std::function<void()> task) const { spawn_(std::move(task)); }

  // The update flow; the updater installs its own before the start-up runs.
  void set_updates(std::shared_ptr<Updates> updates) { updates_ = std::move(updates); }
  Updates& updates() const { return *updates_; }

  // The engine::Host the engine record is created with.
  std::shared_ptr<engine::Host> host();

  // Managed state: set once by the start-up before any thread or command
  // can look it up.
  void manage(engine::Shared shared) { shared_ = std::move(shared); }
  const std::optional<engine::Shared>& shared() const { return shared_; }
  // For the paths where a missing engine cannot happen after set-up.
  const engine::Shared& shared_or_panic() const;

  // Rebuilds the tray from a fresh snapshot, without touching the changed flag.
  void refresh_tray() const;
  void update_tray(const engine::Snapshot& snapshot, std::int64_t today_total_ms) const;

 private:
  Context context_;
  Platform& platform_;
  Dialogs& dialogs_;
  Spawn spawn_;
  std::shared_ptr<Updates> updates_;
  std::optional<engine::Shared> shared_;
};

// Finds the window "main" and brings it forward: show, unminimize, focus.
void show_main_window(App& app);
Window* main_window(App& app);

}  // namespace shell
