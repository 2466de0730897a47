// The engine's reaction to one sample of the foreground, once a second on the
// observer thread: active or idle, meetings, browser pages, coding-agent
// work, the periodic save, stale sessions, and the notification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/session.hpp"
#include "engine/core/shared.hpp"
#include "observe/observation.hpp"

namespace engine {

void tick(const Shared& shared, const observe::Observation& observation);
// The same with the observation time given, for replaying samples.
void tick(const Shared& shared, const observe::Observation& observation, std::int64_t now);

// Closes the sessions whose last part ended longer than the session gap ago.
void close_gap_sessions(Engine& e, std::int64_t now);

// The subject of an application's activity: "{id}|meeting" in a meeting.
std::string activity_key(std::string_view identifier, bool meeting);

// The session a window belongs to: one whose title (at least four characters)
// occurs in the lower-cased window text beats any other, then the newest;
// among equals the later one in the list. Candidates must not be empty.
const agents::AgentSession& pick_agent_session(const std::vector<const agents::AgentSession*>& candidates,
                                               std::string_view window_text);

// The private-domain rule: the page's host matches an entry itself or as a
// subdomain of it; entries may be written "*.x", ".x", in any case.
bool is_private_host(std::string_view host, const std::vector<std::string>& private_domains);

}  // namespace engine
