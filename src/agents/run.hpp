// The scanner's thread: every ten seconds one scan without the engine lock,
// its result stored into the engine under it.
#pragma once

#include <functional>
#include <vector>

#include "agents/session.hpp"
#include "engine/shared.hpp"

namespace agents {

// One pass of the loop. Reads the preference and delivers a pending change
// under the lock; when agent context is on, calls `scan` with the lock
// released; then stores the sessions (none when off) and delivers a pending
// change again. Storing the list does not itself count as a change.
void run_once(const engine::Shared& shared, const std::function<std::vector<AgentSession>()>& scan);

// The endless loop, with the scan cache living in it.
[[noreturn]] void run(engine::Shared shared);

}  // namespace agents

// Thread entry for the scanner.
[[noreturn]] void agents_thread_main(engine::Shared shared);
