// The Linux layer: the foreground window of an X server and the time since the
// last input. No address bar and no microphone signal are read here.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "observe/loop.hpp"

namespace observe::x11 {

// A sampler on the named display ($DISPLAY when none). It keeps one
// connection open; while there is no server, or after the server went away,
// every sample is empty (`can_read_titles` false) and the next sample tries to
// connect again.
std::unique_ptr<Sampler> make_sampler(std::optional<std::string> display_name = std::nullopt);

}  // namespace observe::x11
