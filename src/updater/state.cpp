/*
 * Pending guards its single optional update with one mutex, held by each method only for its read
 * or swap.
 */
#include "updater/state.hpp"

#include <utility>

#include "updater/semver.hpp"

namespace updater {

void Pending::put(Held held) {
  std::lock_guard lock(mutex_);
  held_ = std::move(held);
}

std::optional<Held> Pending::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(held_, std::nullopt);
}

std::optional<std::string> Pending::version() const {
  std::lock_guard lock(mutex_);
  if (!held_) return std::nullopt;
  return held_->update.version;
}

bool Pending::drop_prerelease() {
  std::optional<Held> dropped;  // freed after the lock is released
  {
    std::lock_guard lock(mutex_);
    if (!held_) return false;
    // A version text that does not parse is kept, as is a release; only a parsed version with
    // pre-release identifiers is dropped.
    const auto v = parse_version(held_->update.version);
    if (!v || !v->is_prerelease()) return false;
    dropped = std::exchange(held_, std::nullopt);
  }
  return true;
}

}  // namespace updater
