// The scanner's thread: every ten seconds one scan without the engine lock,
// its result stored into the engine under it.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <vector>

#include "agents/agents.hpp"
#include "agents/session.hpp"
#include "engine/core/shared.hpp"

namespace engine {

// One pass of the loop. Reads the preference and delivers a pending change
// under the lock; when agent context is on, calls `scan` with the lock
// released; then stores the sessions (none when off) and delivers a pending
// change again. Storing the list does not itself count as a change.
void run_agents_once(const Shared& shared, const std::function<std::vector<agents::AgentSession>()>& scan);

// The loop, with the scan cache living in it: a pass, then the pause, until
// `stop` is requested (never, without a stop source); a stop cuts the pause
// short. Scans take their time from the engine's clock.
void run_agents(Shared shared, std::stop_token stop = {},
                std::chrono::milliseconds pause = std::chrono::milliseconds(agents::kScanPauseMs));

// Thread entry for the scanner.
void agents_thread_main(Shared shared, std::stop_token stop = {});

}  // namespace engine
