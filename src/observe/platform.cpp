#include "observe/platform.hpp"

namespace observe {

void run_platform(const Sink& sink, std::stop_token stop) {
  const std::unique_ptr<Sampler> sampler = make_platform_sampler();
  run(*sampler, sink, std::move(stop));
}

}  // namespace observe
