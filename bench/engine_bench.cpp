// The work of one active sample that extends the running span, a UI snapshot
// over 1, 31 and 90 cached days, and filing a span into a day of 300, 3,000
// and 10,000 spans.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "common/clock.hpp"
#include "engine/core/activity.hpp"
#include "engine/core/snapshot.hpp"
#include "engine/core/store_days.hpp"
#include "engine/core/store_filing.hpp"
#include "store/days.hpp"
#include "store/files.hpp"

namespace {

struct Folder {
  Folder() {
    path = std::filesystem::temp_directory_path() / ("vemlo-engine-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

engine::Engine make_engine(const Folder& f) {
  engine::Engine e;
  const auto folders = store::prepare_folders(f.path);
  e.data_dir = folders.data_dir;
  e.history_dir = folders.history_dir;
  return e;
}

void BM_RecordActivityExtends(benchmark::State& state) {
  Folder f;
  engine::Engine e = make_engine(f);
  std::int64_t now = now_ms();
  engine::Activity a{.app = "Code",
                     .bundleId = "code.exe",
                     .subject = "code.exe",
                     .title = "main.cpp - vemlo",
                     .context = AppContext{.category = "code"}};
  for (int i = 0; i < 30; ++i) engine::record_activity(e, a, now += 1000);  // visible, in its session
  for (auto _ : state) {
    engine::record_activity(e, a, now += 1000);
    if (e.tracker.open->endedAt - e.tracker.open->startedAt > 40'000'000) e.tracker.open->startedAt = now;
  }
}
BENCHMARK(BM_RecordActivityExtends);

Span bench_span(const std::string& id, const std::string& app, std::int64_t start) {
  return Span{.id = id,
              .subject = app,
              .app = app,
              .bundleId = app + ".exe",
              .title = "Some window title " + id,
              .startedAt = start,
              .endedAt = start + 30};
}

// A snapshot with the given number of cached days of 300 spans each (it walks
// the last 31 of them for the known applications, and today for its total).
void BM_SnapshotOfCachedDays(benchmark::State& state) {
  Folder f;
  engine::Engine e = make_engine(f);
  const std::int64_t now = now_ms();
  for (std::int64_t d = 0; d < state.range(0); ++d) {
    const std::int64_t day_start = now - d * kDayMs;
    auto& list = store::day(e, store::day_key(day_start));
    for (int i = 0; i < 300; ++i)
      list.push_back(bench_span(std::to_string(d) + "-" + std::to_string(i), "app" + std::to_string(i % 40),
                                day_start - 200'000 + i * 60));
  }
  for (auto _ : state) {
    auto s = engine::snapshot(e, now);
    benchmark::DoNotOptimize(s.knownApps.data());
    benchmark::DoNotOptimize(engine::today_total_ms(e, now));
  }
}
BENCHMARK(BM_SnapshotOfCachedDays)->Arg(1)->Arg(31)->Arg(90)->Unit(benchmark::kMicrosecond);

// A day of the given size in start order, spans a minute apart from midnight.
std::vector<Span> busy_day(std::int64_t day_start, std::int64_t count) {
  std::vector<Span> list;
  for (std::int64_t i = 0; i < count; ++i)
    list.push_back(
        bench_span("3f1c2a9e-7b4d-4e8a-9c1f-" + std::to_string(100'000'000'000 + i), "app", day_start + i * 8'000));
  return list;
}

// Filing one span into its day's list: a new span that started last (the
// common case), taken out again so the day keeps its size.
void BM_FileNewSpanIntoDay(benchmark::State& state) {
  std::vector<Span> list = busy_day(1'772'928'000'000, state.range(0));
  const Span last = bench_span("new", "app", list.back().startedAt + 1);
  for (auto _ : state) {
    store::file_in_day(list, last);
    list.pop_back();
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_FileNewSpanIntoDay)->Arg(300)->Arg(3000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// A span filed again (a resumed one), replacing its copy in the middle of the day.
void BM_FileSpanAgainIntoDay(benchmark::State& state) {
  std::vector<Span> list = busy_day(1'772'928'000'000, state.range(0));
  Span again = list[list.size() / 2];
  for (auto _ : state) {
    again.endedAt += 1;
    store::file_in_day(list, again);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_FileSpanAgainIntoDay)->Arg(300)->Arg(3000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The whole filing of a span that started last into a day of the given size,
// its save included (which writes the whole day file).
void BM_RecordSpanIntoDay(benchmark::State& state) {
  Folder f;
  engine::Engine e = make_engine(f);
  const std::int64_t day_start = now_ms() / kDayMs * kDayMs;
  const std::string key = store::day_key(day_start + 1);
  store::day(e, key) = busy_day(day_start + 1, state.range(0));
  const std::int64_t start = store::day(e, key).back().startedAt + 1;
  for (auto _ : state) {
    store::record_span(e, bench_span("new", "app", start), start + 60'000);
    state.PauseTiming();
    store::day(e, key).pop_back();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RecordSpanIntoDay)->Arg(300)->Arg(3000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
