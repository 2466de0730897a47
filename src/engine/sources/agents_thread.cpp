#include "agents/run.hpp"

#include "common/wake.hpp"

namespace agents {

void run_once(const engine::Shared& shared, const std::function<std::vector<AgentSession>()>& scan) {
  bool enabled = false;
  {
    auto guard = shared.lock();
    enabled = guard->prefs.agentContext;
    shared.emit_if_changed(std::move(guard));
  }
  // Listing folders and reading logs can take a while on a cold disk: the tick
  // must never wait for it.
  std::vector<AgentSession> sessions;
  if (enabled) sessions = scan();
  auto guard = shared.lock();
  guard->agent_sessions = std::move(sessions);
  shared.emit_if_changed(std::move(guard));
}

void run(engine::Shared shared, std::stop_token stop, std::chrono::milliseconds pause) {
  ScanCache cache;  // this thread's alone
  wake::Wake between;
  while (!stop.stop_requested()) {
    run_once(shared, [&] {
      const auto home = home_folder();
      if (!home) return std::vector<AgentSession>{};
      return scan(cache, *home, shared.now());
    });
    if (between.wait(stop, pause)) return;
  }
}

}  // namespace agents

void agents_thread_main(engine::Shared shared, std::stop_token stop) { agents::run(std::move(shared), stop); }
