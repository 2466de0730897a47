// One page description as the tick asks for it: the script call plus reading
// its answer. The engine is created and the script evaluated before timing.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "webpage/webpage.hpp"

namespace {

void describe(benchmark::State& state, const char* url, const char* title) {
  if (!webpage::detect(url, title)) std::abort();
  for (auto _ : state) {
    auto text = webpage::detect(url, title);
    auto detected = webpage::parse_detected(*text);
    benchmark::DoNotOptimize(detected);
  }
}

void BM_GitHubPullRequest(benchmark::State& state) {
  describe(state, "https://github.com/acme/widgets/pull/42",
           "Fix crash by alice \xc2\xb7 Pull Request #42 \xc2\xb7 acme/widgets \xc2\xb7 GitHub");
}

void BM_UnknownHost(benchmark::State& state) {
  describe(state, "https://intranet.example.org/reports/weekly?team=7", "Weekly report");
}

BENCHMARK(BM_GitHubPullRequest)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UnknownHost)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
