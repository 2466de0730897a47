/*
 * Implements the engine's single lock. A Guard holds the mutex and marks the shared cell poisoned
 * when it is destroyed during an exception raised after locking. Every later Guard panics on that
 * mark. Shared checks its host and ports once and then hands out Guards.
 */
#include "engine/core/shared.hpp"

#include <exception>

#include "common/panic.hpp"

namespace engine {

namespace {
// A poisoned engine stays fatal for every later holder.
constexpr std::string_view kPoisoned = "called `Result::unwrap()` on an `Err` value";
}  // namespace

Guard::Guard(detail::Cell& cell, std::unique_lock<std::mutex> lock)
    : cell_(&cell), lock_(std::move(lock)), exceptions_at_lock_(std::uncaught_exceptions()) {
  // The mutex is released before panicking, so the fatal path leaves it free.
  if (cell_->poisoned) {
    lock_.unlock();
    panic(kPoisoned);
  }
}

Guard::Guard(Guard&& other) noexcept
    : cell_(other.cell_), lock_(std::move(other.lock_)), exceptions_at_lock_(other.exceptions_at_lock_) {}

Guard::~Guard() {
  // A moved-from guard owns no lock, so it never poisons.
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_lock_) cell_->poisoned = true;
}

void Guard::unlock() {
  if (lock_.owns_lock()) lock_.unlock();
}

Shared::Shared(Engine engine, std::shared_ptr<Host> host)
    : clock_(engine.ports.now), cell_(std::make_shared<detail::Cell>(std::move(engine))), host_(std::move(host)) {
  if (!host_) panic("the engine needs a host");
  if (!clock_ || !cell_->engine.ports.new_id || !cell_->engine.ports.detect_page) panic("the engine needs its ports");
}

Guard Shared::lock() const { return Guard(*cell_, std::unique_lock<std::mutex>(cell_->mutex)); }

std::optional<Guard> Shared::try_lock() const {
  std::unique_lock<std::mutex> lock(cell_->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return Guard(*cell_, std::move(lock));
}

}  // namespace engine
