// What the engine's logic asks of the world: the time, new ids and the page
// detector. They come in with the record, so a test (or a replayed sample)
// decides each of them; the logic never reaches for a global. The host, the
// fourth, comes in with engine::Shared.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/ids.hpp"

namespace engine {

// Unix milliseconds of the wall clock.
using Clock = std::function<std::int64_t()>;
// A fresh span or session id.
using NewId = ids::NewId;
// The detection script's JSON answer for a page, none when it has none.
using PageDetector = std::function<std::optional<std::string>(std::string_view url, std::string_view title)>;

struct Ports {
  Clock now;
  NewId new_id;
  PageDetector detect_page;
};

// The real clock, random UUIDs and the embedded detection script.
Ports system_ports();

}  // namespace engine
