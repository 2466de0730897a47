// A clock for the engine's clock port that moves only when a test moves it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/engine.hpp"
#include "support/engine.hpp"

namespace actions_test {

constexpr std::int64_t kT0 = 1'800'000'000'000;  // 2027-01-15T08:00:00Z

class TestClock {
 public:
  std::int64_t now() const { return t_->load(); }
  void set(std::int64_t t) { t_->store(t); }
  engine::Clock port() const {
    return [t = t_] { return t->load(); };
  }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> t_ = std::make_shared<std::atomic<std::int64_t>>(kT0);
};

// An engine record in the test's folder that reads its time from the clock.
inline engine::Engine clocked_engine(const std::filesystem::path& dir, const TestClock& clock) {
  engine::Engine e = support::engine_in(dir);
  e.ports.now = clock.port();
  return e;
}

}  // namespace actions_test
