/*
 * Starts threads that are never joined; spawn_detached is the fatal form of try_spawn_detached,
 * which reports a failed start as false.
 */
#include "common/detached.hpp"

#include <system_error>
#include <thread>

#include "common/panic.hpp"

void spawn_detached(std::function<void()> task) {
  if (!try_spawn_detached(std::move(task))) panic("failed to spawn thread");
}

bool try_spawn_detached(std::function<void()> task) {
  try {
    std::thread(std::move(task)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}
