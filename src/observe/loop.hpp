// The observer's loop: one sample, handed on, then a pause, until stopped.
// Platform layers supply the sampler; the engine supplies the sink.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "observe/observation.hpp"

namespace observe {

// Takes one sample of the foreground. A sampler never fails: whatever cannot
// be read is left none, false or empty in the sample.
class Sampler {
 public:
  virtual ~Sampler() = default;
  virtual Observation sample() = 0;
};

using Sink = std::function<void(Observation&)>;

inline constexpr std::chrono::milliseconds kSamplePause{1000};

// Samples, hands the sample to the sink, then pauses (so a cycle lasts the
// pause plus the work), and again, until `stop` is requested; a stop cuts the
// pause short. Without a stop source it runs for the life of the process.
void run(Sampler& sampler, const Sink& sink, std::stop_token stop = {}, std::chrono::milliseconds pause = kSamplePause);

}  // namespace observe
