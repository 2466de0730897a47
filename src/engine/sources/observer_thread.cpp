#include "engine/observer_thread.hpp"

#include "engine/tick.hpp"
#include "observe/platform.hpp"

void observer_thread_main(engine::Shared shared, std::stop_token stop) {
  observe::run_platform([&](observe::Observation& sample) { engine::tick(shared, sample); }, stop);
}
