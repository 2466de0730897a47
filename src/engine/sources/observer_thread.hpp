// The observer thread: the platform's foreground sampler, once a second, each
// sample handed to the tick. Never returns unless stopped.
#pragma once

#include <stop_token>

#include "engine/core/shared.hpp"

namespace engine {

void observer_thread_main(Shared shared, std::stop_token stop = {});

}  // namespace engine
