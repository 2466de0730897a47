#include "engine/sources/agents_thread.hpp"

#include "common/wake.hpp"

namespace engine {

void run_agents_once(const Shared& shared, const std::function<std::vector<agents::AgentSession>()>& scan) {
  bool enabled = false;
  {
    auto guard = shared.lock();
    enabled = guard->prefs.agentContext;
    shared.emit_if_changed(std::move(guard));
  }
  // Listing folders and reading logs can take a while on a cold disk: the tick
  // must never wait for it.
  std::vector<agents::AgentSession> sessions;
  if (enabled) sessions = scan();
  auto guard = shared.lock();
  guard->agent_sessions = std::move(sessions);
  shared.emit_if_changed(std::move(guard));
}

void run_agents(Shared shared, std::stop_token stop, std::chrono::milliseconds pause) {
  agents::ScanCache cache;  // this thread's alone
  wake::Wake between;
  while (!stop.stop_requested()) {
    run_agents_once(shared, [&] {
      const auto home = agents::home_folder();
      if (!home) return std::vector<agents::AgentSession>{};
      return agents::scan(cache, *home, shared.now());
    });
    if (between.wait(stop, pause)) return;
  }
}

void agents_thread_main(Shared shared, std::stop_token stop) { run_agents(std::move(shared), stop); }

}  // namespace engine
