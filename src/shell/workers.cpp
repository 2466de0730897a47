/*
 * Builds the start-up's production Workers: the system's credential store and three thread entry
 * points, each of which passes the engine's Shared state to its engine loop.
 */
#include "shell/workers.hpp"

#include "api/credentials.hpp"
#include "engine/link/server_loop.hpp"
#include "engine/sources/agents_thread.hpp"
#include "engine/sources/observer_thread.hpp"

namespace shell {

Workers program_workers() {
  return Workers{
      .credentials = api::system_credential_store(),
      .observer = [](engine::Shared s) { engine::observer_thread_main(std::move(s)); },
      .agents = [](engine::Shared s) { engine::agents_thread_main(std::move(s)); },
      .server = [](engine::Shared s) { engine::server_loop(s); },
  };
}

}  // namespace shell
