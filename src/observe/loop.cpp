#include "observe/loop.hpp"

#include "common/wake.hpp"

namespace observe {

void run(Sampler& sampler, const Sink& sink, std::stop_token stop, std::chrono::milliseconds pause) {
  wake::Wake between;
  while (!stop.stop_requested()) {
    Observation obs = sampler.sample();
    sink(obs);
    if (between.wait(stop, pause)) return;
  }
}

}  // namespace observe
