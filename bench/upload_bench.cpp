// The upload's work under the engine lock for a full outbox: 5,000 sessions
// of 10 spans each cut into passes (payloads, sizes, batches), and the
// server's full acceptance applied pass after pass. Run with
// --benchmark_repetitions=N for medians; the target is under 50 ms each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/push_pass.hpp"

namespace {

std::vector<Session> full_outbox() {
  std::vector<Session> out;
  out.reserve(5000);
  for (int i = 0; i < 5000; ++i) {
    Session s;
    s.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    s.key = "code.exe";
    s.kind = i % 3 == 0 ? SpanKind::web : SpanKind::app;
    s.app = "Visual Studio Code";
    s.bundleId = "code.exe";
    s.browser = s.kind == SpanKind::web;
    s.context.category = "code";
    if (s.kind == SpanKind::web) {
      s.context.web = WebContext{.url = "https://github.com/acme/vemlo/pull/" + std::to_string(i), .site = "github",
                                 .project = "vemlo"};
      s.context.label = "acme/vemlo";
    }
    for (int k = 0; k < 10; ++k) {
      const std::int64_t start = 1'780'000'000'000 + i * 1'000'000LL + k * 60'000;
      s.spans.push_back(SessionSpan{.spanId = s.id + "-" + std::to_string(k), .startedAt = start,
                                    .endedAt = start + 45'000, .title = "src/engine/push.cpp - vemlo"});
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Every pass a call would build over the whole outbox.
std::vector<engine::PushPass> all_passes(const std::vector<Session>& outbox) {
  std::vector<engine::PushPass> passes;
  std::span<const Session> rest(outbox);
  while (!rest.empty()) {
    passes.push_back(engine::build_push_pass(rest, engine::PushLimits{}));
    rest = rest.subspan(passes.back().sent.size());
  }
  return passes;
}

void BM_BuildAllPasses(benchmark::State& state) {
  const auto outbox = full_outbox();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto passes = all_passes(outbox);
    bytes = 0;
    for (const auto& p : passes)
      for (const auto& b : p.batches)
        for (const auto& r : b) bytes += r.size();
    benchmark::DoNotOptimize(passes);
  }
  state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildAllPasses)->Unit(benchmark::kMillisecond);

void BM_ApplyFullAcceptance(benchmark::State& state) {
  const auto outbox = full_outbox();
  const auto passes = all_passes(outbox);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = outbox;
    state.ResumeTiming();
    for (const auto& p : passes) engine::remove_pushed(copy, p.sent, {}, {});
    if (!copy.empty()) state.SkipWithError("sessions left");
  }
}
BENCHMARK(BM_ApplyFullAcceptance)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
