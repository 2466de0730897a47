/*
 * Stores a browser's access in the map. try_emplace inserts it once, and a later call overwrites
 * it only with a differing value.
 */
#include "engine/core/engine.hpp"

namespace engine {

void Engine::set_browser_access(std::string_view bundle_id, BrowserAccess access) {
  auto [it, inserted] = browser_access.try_emplace(std::string(bundle_id), access);
  if (inserted || it->second != access) {
    it->second = access;
    changed = true;
  }
}

}  // namespace engine
