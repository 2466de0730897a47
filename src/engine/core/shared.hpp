// The handle every thread, command and tray action holds: the engine record
// behind its one mutex, and the shell.
//
// Every operation that changes the record follows one pattern:
//   1. auto g = shared.lock();
//   2. change *g;
//   3. persisted data changed: set state_dirty and, as a rule, store::save(*g);
//   4. notify: shared.emit(std::move(g)) when the change is always visible,
//      else shared.emit_if_changed(std::move(g));
//   5. the notify step releases the lock before it calls the host.
// Code that changes visible state without notifying sets g->changed instead;
// the next holder that runs emit_if_changed delivers it.
//
// There is exactly one lock, so there is no lock order to get wrong: nothing
// nests it, and nothing holds it across an HTTP call or a call into the host.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/core/host.hpp"

namespace engine {

namespace detail {
struct Cell {
  explicit Cell(Engine e) : engine(std::move(e)) {}
  std::mutex mutex;
  bool poisoned = false;  // a holder left by an exception; the record may be half changed
  Engine engine;
};
}  // namespace detail

// The held lock and access to the record. Leaving a scope by an exception
// while holding it poisons the engine: every later lock is fatal.
class Guard {
 public:
  Guard(Guard&& other) noexcept;
  Guard& operator=(Guard&&) = delete;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard();

  Engine& operator*() const noexcept { return cell_->engine; }
  Engine* operator->() const noexcept { return &cell_->engine; }

  // Releases the lock early; the record must not be touched afterwards.
  void unlock();
  bool owns_lock() const noexcept { return lock_.owns_lock(); }

 private:
  friend class Shared;
  Guard(detail::Cell& cell, std::unique_lock<std::mutex> lock);

  detail::Cell* cell_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_lock_;
};

class Shared {
 public:
  Shared(Engine engine, std::shared_ptr<Host> host);

  // Takes the mutex. Fatal when a former holder left by an exception.
  Guard lock() const;
  // The lock when it is free at once. A seam for the tests, which prove by it
  // that nobody holds the lock across a call out (the host, the network, the
  // credential store); the program itself always waits for the lock.
  std::optional<Guard> try_lock() const;

  Host& host() const noexcept { return *host_; }
  // The record's clock port, read without the lock (it is fixed once the
  // record is shared): code outside the engine takes its times from here too.
  std::int64_t now() const { return clock_(); }

  // The two notification steps, defined with the snapshot they hand over.
  // emit: with the lock held clears changed and builds the snapshot and
  // today's total, releases the lock, then calls Host::changed.
  // emit_if_changed: the same when changed was set, else only releases.
  // Without a time they read the clock port; a replayed sample passes its own.
  void emit(Guard guard) const;
  void emit(Guard guard, std::int64_t now) const;
  void emit_if_changed(Guard guard) const;
  void emit_if_changed(Guard guard, std::int64_t now) const;
  // The tick's step: emit_if_changed, and without a change Host::today_advanced
  // once the running span took today's total to a new whole minute.
  void emit_tick(Guard guard, std::int64_t now) const;

 private:
  Clock clock_;  // copied before the record moves into its cell
  std::shared_ptr<detail::Cell> cell_;
  std::shared_ptr<Host> host_;
};

}  // namespace engine
