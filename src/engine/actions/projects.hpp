// The account's projects and rules, and a day's time blocks: two read-only
// views of the account. Both ask the server without holding the engine lock.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "engine/core/shared.hpp"

namespace engine {

// Loads the projects and rules into the projects view while linked: when
// forced, when there is no view or no load time, or 60 s after the last load
// (a failed one included). A 401 signs the device out and leaves the view.
void load_projects(const Shared& shared, bool force);

}  // namespace engine

// A day's time blocks for the page: the server's answer as compact JSON with
// the members of every object in ascending byte order, or the error text
// ("Invalid day", "not-connected" or the request's message). The day is a
// text in the form of a day key; no request is made for any other text.
[[nodiscard]] std::expected<std::string, std::string> fetch_blocks(const engine::Shared& shared, std::string_view day);
