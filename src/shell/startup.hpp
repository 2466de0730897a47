// The start-up: the rules that turn the environment into the engine's
// identity, the set-up hook that turns the stored state into a running
// tracker, and the two moments another party calls in (a second start, the
// end of the event loop).
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/shared.hpp"
#include "net/proxy.hpp"

namespace api {
class CredentialStore;
}

namespace shell {

class App;

inline constexpr std::string_view kHiddenArg = "--hidden";

// The program's own names: its samples are never tracked.
inline constexpr std::array<std::string_view, 5> kOwnNames = {
    "com.plimsode.vemlo-desktop", "vemlo-desktop", "vemlo desktop", "vemlo-desktop.exe", "vemlo desktop.exe"};

// VEMLO_BASE_URL when set and not empty, used unchanged; else the built-in origin.
[[nodiscard]] std::string base_url(const std::optional<std::string>& env_base_url);
// From COMPUTERNAME, else HOSTNAME (a set but empty variable still counts),
// clipped to 80 UTF-16 units.
[[nodiscard]] std::string device_name(const std::optional<std::string>& computername,
                                      const std::optional<std::string>& hostname);
// Any argument that is exactly "--hidden".
[[nodiscard]] bool has_hidden(const std::vector<std::string>& args);

// What set-up reads from outside, gathered once so tests can give their own.
struct Environment {
  std::optional<std::filesystem::path> app_data_dir;  // none: not resolvable
  std::optional<std::string> base_url;                // VEMLO_BASE_URL
  std::optional<std::string> computername;
  std::optional<std::string> hostname;
  std::vector<std::string> args;  // the command line, program name first
  // The desktop's proxy settings for the API client; none: the environment's
  // proxy variables, as libcurl reads them.
  std::shared_ptr<const net::ProxyResolver> proxies;
};
// The process environment (the app data folder as the toolkit layer gives it).
[[nodiscard]] Environment process_environment(std::optional<std::filesystem::path> app_data_dir,
                                              std::vector<std::string> args);

// The credential store and the worker threads. Set-up reads the device token
// from the store and hands the engine that same store, so a pairing stores
// its token where the next start reads it and a disconnect deletes it there.
// Each thread is started with its own copy of the engine and never joined.
struct Workers {
  std::shared_ptr<api::CredentialStore> credentials;  // none: no store on this system
  std::function<void(engine::Shared)> observer;
  std::function<void(engine::Shared)> agents;
  std::function<void(engine::Shared)> server;
};
// The program's own are in workers.hpp; the start-up joins them in assembly.hpp.

// The set-up hook: runs once on the main loop. An error when the data folder
// cannot be resolved or the tray cannot be made.
[[nodiscard]] std::expected<void, std::string> setup(App& app, const Environment& env, const Workers& workers);

// The running instance, when the program is started again: the window comes forward.
void on_second_instance(App& app);

enum class RunEvent { exit, other };
// On exit: ends the running span (the engine's stop hook). Never prevents an exit.
void on_run_event(App& app, RunEvent event);

}  // namespace shell
