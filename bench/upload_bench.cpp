// The upload's work under the engine lock for a full outbox: 5,000 sessions
// of 10 spans each cut into passes (payloads, sizes, batches), and the
// server's full acceptance applied pass after pass. Each runs nine times and
// the medians are printed; the target is under 50 ms each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/link/push_pass.hpp"
#include "full_outbox.hpp"

namespace {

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
  const auto outbox = bench::full_outbox();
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
BENCHMARK(BM_BuildAllPasses)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ApplyFullAcceptance(benchmark::State& state) {
  const auto outbox = bench::full_outbox();
  const auto passes = all_passes(outbox);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = outbox;
    state.ResumeTiming();
    for (const auto& p : passes) engine::remove_pushed(copy, p.sent, {}, {});
    if (!copy.empty()) state.SkipWithError("sessions left");
  }
}
BENCHMARK(BM_ApplyFullAcceptance)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
