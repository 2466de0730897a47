// Rebuilding what a new link uploads first: the sessions of the last seven
// days of recorded activity, queued in the outbox. Runs under the engine lock.
#pragma once

#include <cstdint>

#include "engine/core/engine.hpp"

namespace engine {

inline constexpr std::int64_t kBackfillMs = 7 * 86'400'000LL;

// Sessions and outbox rebuilt from the spans that ended in the last seven
// days, the running span included once it counts.
void backfill_outbox(Engine& e, std::int64_t now);

}  // namespace engine
