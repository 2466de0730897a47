// The application handle the update flow runs on: the engine, the shell's
// dialogs and tray, the held update, the wake signal and the settings.
#pragma once

#include <functional>
#include <memory>
#include <span>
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

class App {
 public:
  using Installer = std::function<Result<void>(std::span<const unsigned char> package)>;
  using ErrorLine = std::function<void(const std::string& line)>;

  // Every part must be there: the flow cannot run without one (fatal).
  App(engine::Shared engine, std::shared_ptr<Shell> shell, std::shared_ptr<Pending> pending, std::shared_ptr<Wake> wake,
      Settings settings);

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

}  // namespace updater
