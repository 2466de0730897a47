// The program's own worker threads and credential store, for the start-up.
#include "agents/run.hpp"
#include "api/credentials.hpp"
#include "engine/observer_thread.hpp"
#include "engine/server_loop.hpp"
#include "shell/startup.hpp"

namespace shell {

Workers program_workers() {
  return Workers{
      .credentials = api::system_credential_store(),
      .observer = [](engine::Shared s) { observer_thread_main(std::move(s)); },
      .agents = [](engine::Shared s) { agents_thread_main(std::move(s)); },
      .server = [](engine::Shared s) { engine::server_loop(s); },
  };
}

}  // namespace shell
