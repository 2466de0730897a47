// A host that records every call the engine makes, in order, for tests.
// Thread-safe: the engine calls the host from whichever thread notifies.
//
// Hooks let a test look further when it needs to:
//   on_changed — sees the snapshot itself (needs engine::Snapshot complete);
//   on_today_advanced — the same for the tray-only notification;
//   on_call    — runs at the start of every call, e.g. to prove the engine lock
//                is free: host.on_call = [&] { EXPECT_TRUE(shared.try_lock()); };
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/host.hpp"

namespace fake {

enum class HostOp { changed, today_advanced, open_url, set_launch_at_login, beta_changed, check_updates };

struct HostCall {
  HostOp op;
  std::int64_t today_total_ms = 0;  // changed, today_advanced
  std::string url;                  // open_url
  bool flag = false;                // set_launch_at_login, beta_changed
  bool operator==(const HostCall&) const = default;
};

class Host : public engine::Host {
 public:
  std::function<void(const engine::Snapshot&, std::int64_t)> on_changed;
  std::function<void(const engine::Snapshot&, std::int64_t)> on_today_advanced;
  std::function<void()> on_call;

  void changed(const engine::Snapshot& snapshot, std::int64_t today_total_ms) override {
    begin();
    if (on_changed) on_changed(snapshot, today_total_ms);
    record({.op = HostOp::changed, .today_total_ms = today_total_ms});
  }
  void today_advanced(const engine::Snapshot& snapshot, std::int64_t today_total_ms) override {
    begin();
    if (on_today_advanced) on_today_advanced(snapshot, today_total_ms);
    record({.op = HostOp::today_advanced, .today_total_ms = today_total_ms});
  }
  void open_url(const std::string& url) override {
    begin();
    record({.op = HostOp::open_url, .url = url});
  }
  void set_launch_at_login(bool enabled) override {
    begin();
    record({.op = HostOp::set_launch_at_login, .flag = enabled});
  }
  void beta_changed(bool beta) override {
    begin();
    record({.op = HostOp::beta_changed, .flag = beta});
  }
  void check_updates() override {
    begin();
    record({.op = HostOp::check_updates});
  }

  std::vector<HostCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::size_t count(HostOp op) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& c : calls_) n += c.op == op ? 1 : 0;
    return n;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  void begin() {
    if (on_call) on_call();
  }
  void record(HostCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
};

}  // namespace fake
