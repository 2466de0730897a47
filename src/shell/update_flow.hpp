// The update flow joined to the shell: the shell's dialogs, tray and restart
// as the flow asks for them, and the flow as the shell's Updates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/updates.hpp"
#include "updater/flow.hpp"

namespace shell {

class App;

// The updater's view of the shell. Answers to its questions run on a thread
// of their own, never on the main loop, since one may install an update.
class UpdateShell final : public updater::Shell {
 public:
  UpdateShell(App& app, std::vector<std::string> args) : app_(app), args_(std::move(args)) {}

  void message(const std::string& title, const std::string& text) override;
  void ask(const Question& question, std::function<void(bool)> answer) override;
  void refresh_tray() override;
  // The program file was replaced: runs it again with this run's arguments.
  void restart() override;
  void before_exit() override;

 private:
  App& app_;
  std::vector<std::string> args_;
};

// The flow starts with the engine (start); until then nothing is held and
// the host's update operations do nothing.
[[nodiscard]] std::shared_ptr<Updates> update_flow(App& app, std::vector<std::string> args, updater::Settings settings);

// The shipped settings for the application's name and version.
[[nodiscard]] updater::Settings shipped_update_settings(const App& app);

}  // namespace shell
