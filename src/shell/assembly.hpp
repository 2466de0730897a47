// The program as both shells put it together around their own platform,
// dialogs and proxy settings: the App, the update flow that asks through
// those proxies, and at the first start the set-up over the program's real
// workers. A shell keeps it until the process ends.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/proxy.hpp"
#include "shell/app.hpp"
#include "shell/config.hpp"
#include "shell/platform.hpp"

namespace shell {

struct Assembly {
  // The App with its update flow. The caller makes the desktop's proxy
  // settings on the main thread, before any worker asks them; the command
  // line comes with the program's name first.
  Assembly(Context context, Platform& platform, Dialogs& dialogs,
           std::shared_ptr<const net::ProxyResolver> desktop_proxies, std::vector<std::string> command_line);

  // The set-up hook with the process environment and the real workers, once
  // the window exists (the app data folder as the toolkit layer gives it).
  // On failure the error goes to standard error and the result is false.
  [[nodiscard]] bool run_setup(std::optional<std::filesystem::path> app_data_dir);

  std::vector<std::string> args;
  std::shared_ptr<const net::ProxyResolver> proxies;
  std::unique_ptr<App> app;
  bool set_up = false;  // the set-up ran and succeeded
};

}  // namespace shell
