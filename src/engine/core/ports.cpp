/*
 * Wires the live clock, random UUID ids and the embedded page detector.
 */
#include "engine/core/ports.hpp"

#include "common/clock.hpp"
#include "common/ids.hpp"
#include "webpage/webpage.hpp"

namespace engine {

Ports system_ports() { return Ports{.now = now_ms, .new_id = ids::new_uuid, .detect_page = webpage::detect}; }

}  // namespace engine
