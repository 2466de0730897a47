#include "updater/flow.hpp"

#include <cstdio>

#include "common/detached.hpp"
#include "common/panic.hpp"
#include "engine/core/snapshot.hpp"
#include "updater/choice.hpp"
#include "updater/config.hpp"
#include "updater/install.hpp"
#include "updater/minisign.hpp"
#include "url/url.hpp"

namespace updater {

namespace {

// The beta channel asked on its own; a failure only costs the beta side.
std::optional<Update> check_beta(const App& app) {
  if (!url::parse(app.settings.beta_endpoint)) panic("valid beta endpoint");
  Config config = app.settings.stable;
  config.endpoints = {app.settings.beta_endpoint};
  auto beta = Facility::build(std::move(config));
  auto result = beta ? beta->check() : CheckResult(std::unexpected(beta.error()));
  if (!result) {
    app.error_line("vemlo: beta update check failed: " + result.error().message);
    return std::nullopt;
  }
  return std::move(*result);
}

}  // namespace

Settings shipped_settings(std::string product_name, std::string running_version) {
  return Settings{
      .product_name = std::move(product_name),
      .stable =
          Config{
              .endpoints = {stable_endpoint()},
              .public_key = std::string(kPublicKey),
              .current_version = std::move(running_version),
              .target = std::string(build_target()),
              .arch = std::string(build_arch()),
          },
      .beta_endpoint = beta_endpoint(),
      .install_mode = std::string(kInstallMode),
  };
}

App::App(engine::Shared engine_, std::shared_ptr<Shell> shell_, std::shared_ptr<Pending> pending_,
         std::shared_ptr<Wake> wake_, Settings settings_)
    : engine(std::move(engine_)),
      shell(std::move(shell_)),
      pending(std::move(pending_)),
      wake(std::move(wake_)),
      settings(std::move(settings_)) {
  if (!shell || !pending || !wake) panic("the update flow needs its shell, pending update and wake signal");
  install = [mode = settings.install_mode, shell = shell](std::span<const unsigned char> package) {
    return updater::install(package, mode, [&shell] { shell->before_exit(); });
  };
  error_line = [](const std::string& line) {
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  };
}

void run_periodic(const App& app, std::stop_token stop) {
  while (!stop.stop_requested()) {
    if (!app.pending->holds()) {
      if (auto r = check_and_download(app); !r) app.error_line("vemlo: update check failed: " + r.error().message);
    }
    app.wake->wait(stop, kCheckInterval);
  }
}

Result<bool> check_and_download(const App& app) {
  bool beta = false;
  {
    auto guard = app.engine.lock();
    beta = guard->prefs.beta;
    app.engine.emit_if_changed(std::move(guard));
  }
  auto stable = Facility::build(app.settings.stable);
  if (!stable) return std::unexpected(stable.error());
  auto stable_result = stable->check();
  std::optional<Update> beta_offer;
  if (beta) beta_offer = check_beta(app);

  auto taken = choose(std::move(stable_result), std::move(beta_offer));
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return false;
  Update update = std::move(**taken);
  auto bytes = stable->download(update);
  if (!bytes) return std::unexpected(bytes.error());
  const std::string version = update.version;
  app.pending->put(Held{std::move(update), std::move(*bytes)});
  app.shell->refresh_tray();
  prompt_restart(app, version);
  return true;
}

void prompt_restart(const App& app, const std::string& version) {
  Shell::Question q{
      .title = "Update available",
      .text = app.settings.product_name + " " + version +
              " is ready. Restart now to update? Tracking goes on right after the restart.",
      .confirm = "Restart now",
      .cancel = "Later",
  };
  app.shell->ask(q, [app](bool confirmed) {
    if (confirmed) install_pending(app);
  });
}

void install_pending(const App& app) {
  auto held = app.pending->take();
  if (!held) return;
  engine::stop(app.engine);
  auto done = verify_minisign(held->bytes, held->update.signature, app.settings.stable.public_key);
  if (done) done = app.install(held->bytes);
  if (done) {
    app.shell->restart();
    return;
  }
  const std::string& why = done.error().message;
  app.error_line("vemlo: update install failed: " + why);
  held.reset();
  // The tray must not go on offering an update that is gone.
  app.shell->refresh_tray();
  app.shell->message("Update failed", "The update could not be installed: " + why +
                                          "\n\nvemlo keeps running. You can also download the new version from " +
                                          std::string(kWebDomain) + ".");
}

void check_now(const App& app) {
  auto r = check_and_download(app);
  if (!r) {
    app.error_line("vemlo: update check failed: " + r.error().message);
    show_message(app, "Could not check for updates: " + r.error().message);
  } else if (!*r) {
    show_message(app, app.settings.product_name + " " + app.settings.stable.current_version + " is the newest version.");
  }
}

void show_message(const App& app, const std::string& text) { app.shell->message("Check for updates", text); }

std::optional<std::string> pending_version(const Pending& pending) { return pending.version(); }

void beta_changed(const App& app, bool enabled) {
  if (!enabled && app.pending->drop_prerelease()) app.shell->refresh_tray();
  app.wake->wake();
}

void check_updates(const App& app) {
  if (auto version = pending_version(*app.pending)) {
    prompt_restart(app, *version);
    return;
  }
  spawn_detached([app] { check_now(app); });
}

}  // namespace updater
