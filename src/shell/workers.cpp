// The program's own worker threads and credential store, for the start-up.
#include <cstdio>

#include "api/credentials.hpp"
#include "engine/link/server_loop.hpp"
#include "engine/sources/agents_thread.hpp"
#include "engine/sources/observer_thread.hpp"
#include "shell/startup.hpp"

namespace shell {

Workers program_workers() {
  return Workers{
      .credentials = api::system_credential_store(),
      .observer = [](engine::Shared s) { engine::observer_thread_main(std::move(s)); },
      .agents = [](engine::Shared s) { engine::agents_thread_main(std::move(s)); },
      .server = [](engine::Shared s) { engine::server_loop(s); },
  };
}

bool setup_program(App& app, std::optional<std::filesystem::path> app_data_dir, std::vector<std::string> args,
                   std::shared_ptr<const net::ProxyResolver> proxies) {
  Environment env = process_environment(std::move(app_data_dir), std::move(args));
  env.proxies = std::move(proxies);
  auto done = setup(app, env, program_workers());
  if (!done) std::fprintf(stderr, "error while running vemlo Desktop: %s\n", done.error().c_str());
  return done.has_value();
}

}  // namespace shell
