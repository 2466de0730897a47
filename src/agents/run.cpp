#include "agents/run.hpp"

#include <chrono>
#include <thread>

#include "agents/agents.hpp"
#include "common/clock.hpp"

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

void run(engine::Shared shared) {
  ScanCache cache;  // this thread's alone
  for (;;) {
    run_once(shared, [&cache] {
      const auto home = home_folder();
      if (!home) return std::vector<AgentSession>{};
      return scan(cache, *home, now_ms());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(kScanPauseMs));
  }
}

}  // namespace agents

void agents_thread_main(engine::Shared shared) { agents::run(std::move(shared)); }
