// What the program's heap keeps after it uploads a full outbox: 5,000 queued
// sessions sent to a local account server that takes them all, the resident
// size before and after. Counters: rss_before_mb, rss_after_mb, kept_mb
// (the goal is at most 10 MB kept).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "engine/core/store_files.hpp"
#include "engine/link/push.hpp"
#include "full_outbox.hpp"
#include "support/engine.hpp"
#include "support/fake_credentials.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"

namespace {

double resident_mb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      in >> kb;
      return kb / 1024.0;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// A connected engine in `dir` whose outbox holds `outbox`.
engine::Engine connected_engine(const support::TempDir& dir, const std::string& base, std::vector<Session> outbox) {
  auto credentials = std::make_shared<fake::Credentials>();
  credentials->put("tok");
  engine::Engine e = support::engine_in(dir.path());
  e.base_url = base;
  e.version = "2.3.0";
  e.device_name = "vemlo Desktop on bench";
  e.credentials = credentials;
  e.connection = Connection{.baseUrl = base, .device = Device{.id = "d1"}, .userName = "Ada"};
  e.device_token = "tok";
  e.outbox = std::move(outbox);
  e.outbox_dirty = true;
  store::save(e);
  return e;
}

void BM_MemoryAfterUploadingTheOutbox(benchmark::State& state) {
  // The account server runs in a process of its own, so only the uploader's
  // memory is measured; it takes every record and keeps none.
  httplib::Server server;
  server.Post("/api/v1/activity", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"accepted":0,"rejected":[]})", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  const pid_t serving = fork();
  if (serving == 0) {
    server.listen_after_bind();
    _exit(0);
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  for (auto _ : state) {
    state.PauseTiming();
    support::TempDir dir;
    {
      // A running program has made requests before: the HTTP and TLS
      // libraries' one-time set-up is not the upload's.
      engine::Shared warm(connected_engine(dir, base, {bench::full_outbox().front()}), std::make_shared<fake::Host>());
      engine::push_activity(warm);
    }
    engine::Shared shared(connected_engine(dir, base, bench::full_outbox()), std::make_shared<fake::Host>());
    const double before = resident_mb();
    state.ResumeTiming();
    engine::push_activity(shared);
    state.PauseTiming();
    const double after = resident_mb();
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = after;
    state.counters["kept_mb"] = after - before;
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_in_use_mb"] = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    state.counters["heap_free_mb"] = static_cast<double>(heap.fordblks) / (1024.0 * 1024.0);
    state.counters["left_in_outbox"] = static_cast<double>(shared.lock()->outbox.size());
    state.ResumeTiming();
  }
  kill(serving, SIGTERM);
  waitpid(serving, nullptr, 0);
}
BENCHMARK(BM_MemoryAfterUploadingTheOutbox)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
