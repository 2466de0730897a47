#include "engine/sources/observer_thread.hpp"

#include "engine/core/tick.hpp"
#include "observe/platform.hpp"

namespace engine {

void observer_thread_main(Shared shared, std::stop_token stop) {
  observe::run_platform([&](observe::Observation& sample) { tick(shared, sample); }, stop);
}

}  // namespace engine
