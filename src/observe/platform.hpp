// The sampler of the platform this program was built for. The build picks the
// layer (x11.cpp on Linux, the windows/ folder on Windows); nothing else in the
// program knows which one it is.
#pragma once

#include <memory>
#include <stop_token>

#include "observe/loop.hpp"

namespace observe {

std::unique_ptr<Sampler> make_platform_sampler();

// The observer thread's body: the platform's sampler in the loop, one sample
// a second handed to `sink`, until `stop` (never, without a stop source).
void run_platform(const Sink& sink, std::stop_token stop = {});

}  // namespace observe
