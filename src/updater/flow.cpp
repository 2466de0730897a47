/*
 * Drives updating: a check asks the stable channel and, when the beta preference is on, the beta
 * one; choose picks an offer, the stable facility downloads and verifies it, and the result is
 * held in Pending before the tray is refreshed and a restart is offered. Confirming takes the held
 * update, stops the engine, verifies again and installs. Pending is the state shared by the
 * periodic thread, manual checks and dialog answers.
 */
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
std::optional<Update> check_beta(const Flow& flow) {
  // A malformed beta endpoint is fatal, not a check failure.
  if (!url::parse(flow.settings.beta_endpoint)) panic("valid beta endpoint");
  // The beta channel copies the stable configuration, so key, running version, platform and
  // proxies stay the same; only the endpoint differs.
  Config config = flow.settings.stable;
  config.endpoints = {flow.settings.beta_endpoint};
  auto beta = Facility::build(std::move(config));
  auto result = beta ? beta->check() : CheckResult(std::unexpected(beta.error()));
  // A failure is logged and reported as no beta offer, so the stable result still stands.
  if (!result) {
    flow.error_line("vemlo: beta update check failed: " + result.error().message);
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

Flow::Flow(engine::Shared engine_, std::shared_ptr<Shell> shell_, std::shared_ptr<Pending> pending_,
           std::shared_ptr<Wake> wake_, Settings settings_)
    : engine(std::move(engine_)),
      shell(std::move(shell_)),
      pending(std::move(pending_)),
      wake(std::move(wake_)),
      settings(std::move(settings_)) {
  if (!shell || !pending || !wake) panic("the update flow needs its shell, pending update and wake signal");
  // mode and shell are captured by value, so the installer does not refer back to the Flow it was
  // built in.
  install = [mode = settings.install_mode, shell = shell](std::span<const unsigned char> package) {
    return updater::install(package, mode, [&shell] { shell->before_exit(); });
  };
  error_line = [](const std::string& line) {
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  };
}

void run_periodic(const Flow& flow, std::stop_token stop) {
  while (!stop.stop_requested()) {
    // While an update is held no new check runs; beta_changed may drop it and wake this thread.
    if (!flow.pending->holds()) {
      if (auto r = check_and_download(flow); !r) flow.error_line("vemlo: update check failed: " + r.error().message);
    }
    // Returns after kCheckInterval (21,600 s, six hours) or earlier when woken or stopped.
    flow.wake->wait(stop, kCheckInterval);
  }
}

Result<bool> check_and_download(const Flow& flow) {
  bool beta = false;
  {
    // Only the beta preference is read under the engine's lock, and the block ends before any
    // network request.
    auto guard = flow.engine.lock();
    beta = guard->prefs.beta;
    flow.engine.emit_if_changed(std::move(guard));
  }
  auto stable = Facility::build(flow.settings.stable);
  if (!stable) return std::unexpected(stable.error());
  auto stable_result = stable->check();
  std::optional<Update> beta_offer;
  if (beta) beta_offer = check_beta(flow);

  auto taken = choose(std::move(stable_result), std::move(beta_offer));
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return false;
  Update update = std::move(**taken);
  // A beta offer is downloaded through the stable facility too; its configuration is a copy of the
  // stable one, so key and proxies match.
  auto bytes = stable->download(update);
  if (!bytes) return std::unexpected(bytes.error());
  const std::string version = update.version;
  flow.pending->put(Held{std::move(update), std::move(*bytes)});
  flow.shell->refresh_tray();
  prompt_restart(flow, version);
  return true;
}

void prompt_restart(const Flow& flow, const std::string& version) {
  Shell::Question q{
      .title = "Update available",
      .text = flow.settings.product_name + " " + version +
              " is ready. Restart now to update? Tracking goes on right after the restart.",
      .confirm = "Restart now",
      .cancel = "Later",
  };
  // flow is captured by copy, so the answer, which runs later on a shell thread, does not depend
  // on the caller's Flow.
  flow.shell->ask(q, [flow](bool confirmed) {
    if (confirmed) install_pending(flow);
  });
}

void install_pending(const Flow& flow) {
  // take empties Pending, so a second confirmation finds nothing and returns.
  auto held = flow.pending->take();
  if (!held) return;
  engine::stop(flow.engine);
  // The held bytes are checked again with the stable channel's key before anything is installed.
  auto done = verify_minisign(held->bytes, held->update.signature, flow.settings.stable.public_key);
  if (done) done = flow.install(held->bytes);
  if (done) {
    flow.shell->restart();
    return;
  }
  const std::string& why = done.error().message;
  flow.error_line("vemlo: update install failed: " + why);
  // Releases the package bytes; the update is already out of Pending, so the tray refresh below
  // shows none.
  held.reset();
  // The tray must not go on offering an update that is gone.
  flow.shell->refresh_tray();
  flow.shell->message("Update failed", "The update could not be installed: " + why +
                                           "\n\nvemlo keeps running. You can also download the new version from " +
                                           std::string(kWebDomain) + ".");
}

void check_now(const Flow& flow) {
  auto r = check_and_download(flow);
  if (!r) {
    flow.error_line("vemlo: update check failed: " + r.error().message);
    show_message(flow, "Could not check for updates: " + r.error().message);
  } else if (!*r) {
    show_message(flow,
                 flow.settings.product_name + " " + flow.settings.stable.current_version + " is the newest version.");
  }
}

void show_message(const Flow& flow, const std::string& text) { flow.shell->message("Check for updates", text); }

std::optional<std::string> pending_version(const Pending& pending) { return pending.version(); }

void beta_changed(const Flow& flow, bool enabled) {
  // Only turning beta off can drop a held pre-release; either way the periodic thread wakes to
  // check under the new preference.
  if (!enabled && flow.pending->drop_prerelease()) flow.shell->refresh_tray();
  flow.wake->wake();
}

void check_updates(const Flow& flow) {
  if (auto version = pending_version(*flow.pending)) {
    prompt_restart(flow, *version);
    return;
  }
  // The check blocks on the network, so it runs on a detached thread holding its own copy of flow.
  spawn_detached([flow] { check_now(flow); });
}

}  // namespace updater
