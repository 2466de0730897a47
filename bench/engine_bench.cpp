// The work of one active sample that extends the running span, and one UI
// snapshot over a month of cached days.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "common/clock.hpp"
#include "engine/activity.hpp"
#include "engine/snapshot.hpp"
#include "engine/store_days.hpp"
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
  engine::Activity a{.app = "Code", .bundleId = "code.exe", .subject = "code.exe", .title = "main.cpp - vemlo",
                     .context = AppContext{.category = "code"}};
  for (int i = 0; i < 30; ++i) engine::record_activity(e, a, now += 1000);  // visible, in its session
  for (auto _ : state) {
    engine::record_activity(e, a, now += 1000);
    if (e.tracker.open->endedAt - e.tracker.open->startedAt > 40'000'000) e.tracker.open->startedAt = now;
  }
}
BENCHMARK(BM_RecordActivityExtends);

void BM_SnapshotOf31CachedDays(benchmark::State& state) {
  Folder f;
  engine::Engine e = make_engine(f);
  const std::int64_t now = now_ms();
  for (int d = 0; d < 31; ++d) {
    const std::int64_t day_start = now - d * store::kDayMs;
    auto& list = store::day(e, store::day_key(day_start));
    for (int i = 0; i < 300; ++i) {
      const std::string app = "app" + std::to_string(i % 40);
      list.push_back(Span{.id = std::to_string(d) + "-" + std::to_string(i), .subject = app, .app = app,
                          .bundleId = app + ".exe", .title = "Some window title " + std::to_string(i),
                          .startedAt = day_start - 200'000 + i * 60, .endedAt = day_start - 200'000 + i * 60 + 30});
    }
  }
  for (auto _ : state) {
    auto s = engine::snapshot(e);
    benchmark::DoNotOptimize(s.knownApps.data());
  }
}
BENCHMARK(BM_SnapshotOf31CachedDays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
