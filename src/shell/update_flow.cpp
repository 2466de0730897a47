/*
 * Joins the updater's flow to the shell in both directions. FlowUpdates builds one Flow when start
 * is called, with an UpdateShell that carries the flow's messages, questions, tray refreshes and
 * restart to the App, and runs the periodic check on a spawned thread. The held flow sits behind a
 * mutex: before start, calls from any thread find nothing and do nothing. The stop source ends the
 * periodic thread when the FlowUpdates is destroyed.
 */
#include "shell/update_flow.hpp"

#include <cstdio>
#include <mutex>
#include <stop_token>

#include "shell/app.hpp"
#include "updater/flow.hpp"
#include "updater/program_file.hpp"

namespace shell {

namespace {

// The update flow as the shell's Updates.
class FlowUpdates final : public Updates {
 public:
  FlowUpdates(App& app, std::vector<std::string> args, updater::Settings settings)
      : app_(app), args_(std::move(args)), settings_(std::move(settings)) {}
  // The program never ends the periodic thread; tests do, by dropping the flow.
  ~FlowUpdates() override { stop_.request_stop(); }

  void start() override {
    // Pending and Wake are made new here, so nothing is held from before start.
    auto flow = std::make_shared<const updater::Flow>(
        app_.shared_or_panic(), std::make_shared<UpdateShell>(app_, args_), std::make_shared<updater::Pending>(),
        std::make_shared<updater::Wake>(), settings_);
    {
      // The flow is published under the lock before the thread is spawned, so other threads can
      // reach it as soon as checks can begin.
      std::lock_guard lock(mutex_);
      flow_ = flow;
    }
    // The lambda keeps its own share of the flow, so the periodic thread never depends on the held
    // pointer; its token is the one the destructor stops.
    app_.spawn([flow, stop = stop_.get_token()] { updater::run_periodic(*flow, stop); });
  }
  std::optional<std::string> pending_version() override {
    auto f = flow();
    return f ? updater::pending_version(*f->pending) : std::nullopt;
  }
  void beta_changed(bool enabled) override {
    if (auto f = flow()) updater::beta_changed(*f, enabled);
  }
  void check_updates() override {
    if (auto f = flow()) updater::check_updates(*f);
  }
  void install_pending() override {
    if (auto f = flow()) updater::install_pending(*f);
  }

 private:
  // The pointer is copied under the lock, so the caller keeps the flow alive without holding the
  // mutex during the update call.
  std::shared_ptr<const updater::Flow> flow() const {
    std::lock_guard lock(mutex_);
    return flow_;
  }

  App& app_;
  std::vector<std::string> args_;
  updater::Settings settings_;
  mutable std::mutex mutex_;
  std::shared_ptr<const updater::Flow> flow_;
  std::stop_source stop_;
};

}  // namespace

void UpdateShell::message(const std::string& title, const std::string& text) {
  app_.dialogs().message(title, text, Dialogs::Kind::info);
}

void UpdateShell::ask(const Question& q, std::function<void(bool)> answer) {
  App& app = app_;
  app_.dialogs().ask(q.title, q.text, q.confirm, q.cancel, [&app, answer = std::move(answer)](bool confirmed) {
    // The dialog answers on its own thread; the answer is handed on to a new App thread, so an
    // install never runs on the dialog's thread.
    app.spawn([answer, confirmed] { answer(confirmed); });
  });
}

void UpdateShell::refresh_tray() { app_.refresh_tray(); }

void UpdateShell::restart() {
  auto program = updater::program_path();
  // A missing program path becomes its own error, so both failures end in the same message.
  const updater::Error e = program ? updater::restart_program(*program, args_) : program.error();
  // The new program is in place; it starts with the next start of the program.
  std::fprintf(stderr, "vemlo: restart failed: %s\n", e.message.c_str());
}

void UpdateShell::before_exit() { app_.platform().remove_tray(); }

std::shared_ptr<Updates> update_flow(App& app, std::vector<std::string> args, updater::Settings settings) {
  return std::make_shared<FlowUpdates>(app, std::move(args), std::move(settings));
}

updater::Settings shipped_update_settings(const App& app) {
  return updater::shipped_settings(app.context().product_name, app.context().version);
}

}  // namespace shell
