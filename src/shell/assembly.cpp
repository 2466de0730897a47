/*
 * Builds the App with its update flow when constructed. Later it runs the one-time set-up with the
 * process environment and the real workers, and records whether that set-up succeeded.
 */
#include "shell/assembly.hpp"

#include <cstdio>

#include "shell/startup.hpp"
#include "shell/update_flow.hpp"
#include "shell/workers.hpp"

namespace shell {

Assembly::Assembly(Context context, Platform& platform, Dialogs& dialogs,
                   std::shared_ptr<const net::ProxyResolver> desktop_proxies, std::vector<std::string> command_line)
    : args(std::move(command_line)),
      proxies(std::move(desktop_proxies)),
      app(std::make_unique<App>(std::move(context), platform, dialogs)) {
  // The shipped settings are taken first and then given the desktop proxies, so update checks use
  // the same proxy resolver as the rest of the program.
  updater::Settings update_settings = shipped_update_settings(*app);
  update_settings.stable.proxies = proxies;
  app->set_updates(update_flow(*app, args, std::move(update_settings)));
}

bool Assembly::run_setup(std::optional<std::filesystem::path> app_data_dir) {
  Environment env = process_environment(std::move(app_data_dir), args);
  // The environment is given the same proxies, overwriting whatever process_environment put in
  // that field.
  env.proxies = proxies;
  auto done = setup(*app, env, program_workers());
  if (!done) std::fprintf(stderr, "error while running vemlo Desktop: %s\n", done.error().c_str());
  set_up = done.has_value();
  return set_up;
}

}  // namespace shell
