// The program's own worker threads and credential store, for the start-up.
#include "agents/run.hpp"
#include "engine/observer_thread.hpp"
#include "shell/startup.hpp"

namespace shell {

Workers program_workers() {
  return Workers{
      .read_token = []() -> std::optional<std::string> { return std::nullopt; },
      .observer = [](engine::Shared s) { observer_thread_main(std::move(s)); },
      .agents = [](engine::Shared s) { agents_thread_main(std::move(s)); },
      .server = nullptr,
  };
}

}  // namespace shell
