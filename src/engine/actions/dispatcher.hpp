// Carrying out the user's actions, and the small engine operations only the
// actions use. Every operation here takes the engine lock only for its own
// steps and never holds it across a call into the host or a request, so
// several actions may run at once beside the tick.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/actions/action_reader.hpp"
#include "engine/core/shared.hpp"

struct ApiError;

namespace engine {

// Runs one action to its end. Failures are not returned: they show in the
// state the page sees (the sync status, the pairing's error, the projects
// view's error). Only request-browser-access leaves work behind, on a thread
// of its own.
void act(const Shared& shared, Action action);

// The projects view's busy flag; creates an empty view when there is none.
void set_projects_busy(const Shared& shared, bool busy);

// Ends an assignment: clears busy and, after a failure, shows
// "Could not assign: {message}" in the projects view.
void finish_assign(const Shared& shared, const std::optional<ApiError>& error);

// The web application's base address: the linked account's, else the
// program's own. Unchecked: whoever opens it goes through open_web_url.
[[nodiscard]] std::string web_base_url(const Shared& shared);

// The body of the browser-access worker: a supported browser is granted,
// anything else unsupported.
void record_browser_access(Shared shared, std::string bundle_id);

// A text of exactly 10 bytes in the form of a day key ("2024-05-01"); the
// calendar is not consulted.
[[nodiscard]] bool has_day_key_form(std::string_view day);

}  // namespace engine
