// A connected engine in a temporary folder, pointed at the fake account
// server, with a recording host and an in-memory credential store.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "engine/core/shared.hpp"
#include "engine/core/store_files.hpp"
#include "link/fake_account.hpp"
#include "support/engine.hpp"
#include "support/fake_credentials.hpp"
#include "support/fake_host.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"

namespace test {

inline constexpr const char* kToken = "tok";
// The engine's clock in these tests: 2026-09-21T14:13:20Z until a test moves it.
inline constexpr std::int64_t kStart = 1'790'000'000'000;

struct Link {
  support::TempDir dir;
  Account account;
  std::shared_ptr<fake::Host> host = std::make_shared<fake::Host>();
  std::shared_ptr<fake::Credentials> credentials = std::make_shared<fake::Credentials>();
  std::shared_ptr<std::atomic<std::int64_t>> clock = std::make_shared<std::atomic<std::int64_t>>(kStart);
  engine::Shared shared;

  explicit Link(std::vector<Session> outbox = {}, bool connected = true)
      : shared(make(std::move(outbox), connected), host) {}

  engine::Engine make(std::vector<Session> outbox, bool connected) {
    engine::Engine e = support::engine_in(dir.path());
    e.ports.now = [c = clock] { return c->load(); };
    e.base_url = account.base_url();
    e.version = "2.3.0";
    e.device_name = "vemlo Desktop on test";
    e.credentials = credentials;
    // Short enough that no test waits the client's 20 s, long enough for a loaded machine.
    e.request_timeout = std::chrono::milliseconds(10'000);
    if (connected) {
      e.connection = Connection{.baseUrl = account.base_url(), .device = Device{.id = "d1"}, .userName = "Ada"};
      e.device_token = kToken;
      credentials->put(kToken);
    }
    // Queued sessions are on disk, as the tracker leaves them.
    e.outbox = std::move(outbox);
    e.outbox_dirty = true;
    store::save(e);
    return e;
  }

  std::int64_t now() const { return clock->load(); }

  // The outbox as outbox.json holds it now.
  std::vector<Session> outbox_on_disk() const { return store::load_outbox(dir.path() / "data", State{}, now_ms()); }
  std::vector<std::string> outbox_ids() const {
    auto g = shared.lock();
    std::vector<std::string> ids;
    for (const auto& s : g->outbox) ids.push_back(s.id);
    return ids;
  }
};

inline std::vector<Session> sessions(int n, const std::string& prefix = "s") {
  std::vector<Session> out;
  for (int i = 0; i < n; ++i)
    out.push_back(support::session(prefix + std::to_string(i), 1'780'000'000'000 + i * 100'000LL,
                                   1'780'000'060'000 + i * 100'000LL));
  return out;
}

}  // namespace test
