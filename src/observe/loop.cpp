#include "observe/loop.hpp"

#include <condition_variable>
#include <mutex>

namespace observe {

void run(Sampler& sampler, const Sink& sink, std::stop_token stop, std::chrono::milliseconds pause) {
  std::mutex mutex;
  std::condition_variable_any wake;
  while (!stop.stop_requested()) {
    Observation obs = sampler.sample();
    sink(obs);
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, pause, [] { return false; });
  }
}

}  // namespace observe
