// The update flow: what it runs on (the engine, the shell's dialogs and
// tray, the held update, the wake signal, the settings), and what it does:
// the periodic check, one check with its download, the restart prompt,
// installing the held update and the manual check.
//
// Threads: run_periodic on its own thread for the life of the process;
// check_now on a new thread per request; install_pending on the thread of a
// dialog answer or on the main loop (the tray). Dialogs go through the shell.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "engine/core/shared.hpp"
#include "updater/error.hpp"
#include "updater/facility.hpp"
#include "updater/state.hpp"

namespace updater {

// What the update flow needs of the shell. Every call returns at once: the
// shell shows dialogs on its main loop and never blocks the caller.
class Shell {
 public:
  struct Question {
    std::string title;
    std::string text;
    std::string confirm;  // the confirming button
    std::string cancel;
  };

  virtual ~Shell() = default;
  // A message dialog with one OK button; the answer is not waited for.
  virtual void message(const std::string& title, const std::string& text) = 0;
  // A question with two buttons. The answer (true for the confirming button,
  // false for the other or for closing) runs on a thread of the shell's own,
  // never on the caller's; it may take long (it may install an update).
  virtual void ask(const Question& question, std::function<void(bool confirmed)> answer) = 0;
  // Rebuilds the tray from a fresh snapshot, so it shows the held version.
  virtual void refresh_tray() = 0;
  // Starts the program anew after its file was replaced.
  virtual void restart() = 0;
  // The installer has taken over and ends the process right after this
  // returns: takes away what would outlive it on the screen (the tray icon).
  virtual void before_exit() = 0;
};

struct Settings {
  std::string product_name;   // as the dialogs name the program
  Config stable;              // the stable channel; its key checks every package
  std::string beta_endpoint;  // parsed as a URL at every beta check
  std::string install_mode;
};

// The shipped settings for the program of that name and running version.
[[nodiscard]] Settings shipped_settings(std::string product_name, std::string running_version);

// What the flow runs on: the engine, the shell, the held update, the wake
// signal and the settings. The program holds one for its life; each function
// below takes it.
class Flow {
 public:
  using Installer = std::function<Result<void>(std::span<const unsigned char> package)>;
  using ErrorLine = std::function<void(const std::string& line)>;

  // Every part must be there: the flow cannot run without one (fatal).
  Flow(engine::Shared engine, std::shared_ptr<Shell> shell, std::shared_ptr<Pending> pending,
       std::shared_ptr<Wake> wake, Settings settings);

  engine::Shared engine;
  std::shared_ptr<Shell> shell;
  std::shared_ptr<Pending> pending;
  std::shared_ptr<Wake> wake;
  Settings settings;
  // The platform's install by default, which has the shell clear the screen
  // of this process (Shell::before_exit) before it ends.
  Installer install;
  // One line of the update flow's diagnostics; standard error by default.
  ErrorLine error_line;
};

// How long the periodic thread waits between checks unless woken.
inline constexpr std::chrono::seconds kCheckInterval{21'600};

// Checks at once, then after every wait, unless an update is held; ends when
// a stop is asked for (the program itself never asks).
void run_periodic(const Flow& flow, std::stop_token stop = {});

// One check: true when an update was downloaded, verified and is now held
// (the tray shows it and the restart prompt is up).
[[nodiscard]] Result<bool> check_and_download(const Flow& flow);

// Asks whether to restart now; "Restart now" installs on the answer's thread.
void prompt_restart(const Flow& flow, const std::string& version);

// Installs the held update: the engine's stop hook, the signature checked
// again, the install, the restart. A failure is told and tracking goes on.
void install_pending(const Flow& flow);

// A check on the user's request, told in a dialog at the end.
void check_now(const Flow& flow);

// The "Check for updates" message dialog; not waited for.
void show_message(const Flow& flow, const std::string& text);

[[nodiscard]] std::optional<std::string> pending_version(const Pending& pending);

// The host's side of the flow. beta_changed: switching beta off drops a held
// pre-release (and the tray follows); either way the periodic thread wakes.
// check_updates: a held update is offered again, else a manual check starts
// on a new thread of its own.
void beta_changed(const Flow& flow, bool enabled);
void check_updates(const Flow& flow);

}  // namespace updater
