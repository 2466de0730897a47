#include "common/detached.hpp"

#include <system_error>
#include <thread>

#include "common/panic.hpp"

void spawn_detached(std::function<void()> task) {
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error&) {
    panic("failed to spawn thread");
  }
}
