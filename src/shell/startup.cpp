#include "shell/startup.hpp"

#include <cstdlib>

#include "api/base_url.hpp"
#include "api/credentials.hpp"
#include "common/clock.hpp"
#include "engine/core/snapshot.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/store_filing.hpp"
#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "store/files.hpp"
#include "text/text.hpp"
#include "text/unicode.hpp"

namespace shell {

namespace {

constexpr std::size_t kDeviceNameLimit = 80;

// A variable counts only when it holds valid text.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string s(v);
  if (unicode::valid_utf8(s) != s) return std::nullopt;
  return s;
}

}  // namespace

std::string base_url(const std::optional<std::string>& env_base_url) {
  return api::application_base_url(env_base_url ? env_base_url->c_str() : nullptr);
}

std::string device_name(const std::optional<std::string>& computername, const std::optional<std::string>& hostname) {
  const std::string computer = computername ? *computername : hostname ? *hostname : std::string();
  const std::string product = "vemlo Desktop";
  return clip(computer.empty() ? product : product + " on " + computer, kDeviceNameLimit);
}

bool has_hidden(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == kHiddenArg) return true;
  }
  return false;
}

Environment process_environment(std::optional<std::filesystem::path> app_data_dir, std::vector<std::string> args) {
  return Environment{
      .app_data_dir = std::move(app_data_dir),
      .base_url = env_text("VEMLO_BASE_URL"),
      .computername = env_text("COMPUTERNAME"),
      .hostname = env_text("HOSTNAME"),
      .args = std::move(args),
  };
}

std::expected<void, std::string> setup(App& app, const Environment& env, const Workers& workers) {
  if (!env.app_data_dir) return std::unexpected(std::string("unknown path: the application data folder"));
  const auto folders = store::prepare_folders(*env.app_data_dir);
  const std::int64_t started = now_ms();
  State state = store::load_state(folders.data_dir, started);
  auto outbox = store::load_outbox(folders.data_dir, state, started);

  engine::Engine e(std::move(state));
  e.outbox = std::move(outbox);
  e.data_dir = folders.data_dir;
  e.history_dir = folders.history_dir;
  e.base_url = base_url(env.base_url);
  e.version = app.context().version;
  e.device_name = device_name(env.computername, env.hostname);
  e.own_names.assign(kOwnNames.begin(), kOwnNames.end());
  e.proxies = env.proxies;
  e.credentials = workers.credentials;
  if (e.credentials) e.device_token = api::read_device_token(*e.credentials);
  e.changed = true;
  const bool launch_at_login = e.prefs.launchAtLogin;

  app.manage(engine::Shared(std::move(e), app.host()));
  const engine::Shared& shared = *app.shared();

  app.updates().start();

  if (auto err = app.platform().create_tray({kTrayIconPng, kTrayIconPngSize}, "vemlo"); !err.empty()) {
    return std::unexpected(std::move(err));
  }

  if (launch_at_login) shared.host().set_launch_at_login(true);

  {
    auto g = shared.lock();
    const std::int64_t now = g->ports.now();
    store::end_open_span(*g, true, now);
    store::prune_history(g->history_dir, now);
    store::trim_days(*g, now);
    shared.emit_if_changed(std::move(g));
  }

  if (workers.observer) app.spawn([s = shared, f = workers.observer] { f(s); });
  if (workers.agents) app.spawn([s = shared, f = workers.agents] { f(s); });
  shared.emit_if_changed(shared.lock());
  if (workers.server) app.spawn([s = shared, f = workers.server] { f(s); });

  if (has_hidden(env.args)) {
    if (Window* w = main_window(app)) {
      w->minimize();
      w->show();
    }
  } else {
    show_main_window(app);
  }
  return {};
}

void on_second_instance(App& app) { show_main_window(app); }

void on_run_event(App& app, RunEvent event) {
  if (event != RunEvent::exit) return;
  engine::stop(app.shared_or_panic());
}

}  // namespace shell
