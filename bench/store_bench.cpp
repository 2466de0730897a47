// The store's hot paths: a save with a dirty state and one dirty 500-span day
// (what filing a span costs on disk), the periodic save of a full outbox, and
// one day's list from the cache (what the day command and today's total cost).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/store_days.hpp"
#include "engine/core/store_files.hpp"

namespace {

// Adding 43,200,000 ms (half a day) to this value gives day_key a time in the middle of the day.
constexpr std::int64_t kDayStart = 1'772'928'000'000;  // 2026-03-08T00:00:00Z

// Span i starts at start + i * 150,000 and lasts 120,000 ms, so consecutive spans never overlap.
// For example, span 2 runs from +300,000 to +420,000.
Span make_span(int i, std::int64_t start) {
  Span s;
  s.id = "3f1c2a9e-7b4d-4e8a-9c1f-" + std::to_string(100000000000 + i);
  s.subject = "chrome.exe|web|github.com/acme/widgets";
  s.kind = SpanKind::web;
  s.app = "Google Chrome";
  s.bundleId = "chrome.exe";
  s.title = "Fix the flaky upload retry · Pull Request #" + std::to_string(i) + " · acme/widgets";
  s.context.category = "code";
  s.context.label = "acme/widgets";
  WebContext web;
  web.url = "https://github.com/acme/widgets/pull/" + std::to_string(i);
  web.site = "github";
  web.workspace = "acme";
  web.project = "widgets";
  web.item = WebItem{"pull-request", std::to_string(i), "Fix the flaky upload retry"};
  s.context.web = web;
  s.startedAt = start + i * 150'000;
  s.endedAt = s.startedAt + 120'000;
  return s;
}

// 500 spans at 150,000 ms apart cover 75,000,000 ms, so the last one ends before one day of
// 86,400,000 ms has passed.
std::vector<Span> make_day(std::int64_t start) {
  std::vector<Span> day;
  for (int i = 0; i < 500; ++i) day.push_back(make_span(i, start));
  return day;
}

// A state as a busy day leaves it: open sessions with many parts.
State make_state() {
  State s;
  // Twelve open sessions of 40 parts each, all with the same titles and times.
  for (int k = 0; k < 12; ++k) {
    Session session;
    session.id = "9d1e0c3b-5a7f-4c2e-8b6d-" + std::to_string(200000000000 + k);
    session.key = "app-" + std::to_string(k) + ".exe";
    session.app = "App " + std::to_string(k);
    session.bundleId = session.key;
    for (int j = 0; j < 40; ++j)
      session.spans.push_back(SessionSpan{"span-" + std::to_string(j), kDayStart + j * 60'000,
                                          kDayStart + j * 60'000 + 30'000, "A window title of ordinary length"});
    s.sessions.open.push_back(std::move(session));
  }
  // make_span(999) starts 149,850,000 ms after kDayStart.
  s.tracker.open = make_span(999, kDayStart);
  s.prefs.privateApps = {"keepass.exe", "signal.exe"};
  return s;
}

struct Folder {
  Folder() {
    // mkdtemp needs a writable pattern ending in XXXXXX and replaces it in place; without the
    // folder the benchmark cannot run, so failure aborts.
    std::string pattern = (std::filesystem::temp_directory_path() / "vemlo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

void BM_SaveDirtyStateAndDay(benchmark::State& st) {
  Folder folder;
  const auto f = store::prepare_folders(folder.path);
  engine::Engine e(make_state());
  e.data_dir = f.data_dir;
  e.history_dir = f.history_dir;
  const std::string key = store::day_key(kDayStart + 43'200'000);
  store::day(e, key) = make_day(kDayStart);
  // Each iteration marks both the state and the day dirty again, so every timed save has both of
  // them to write.
  for (auto _ : st) {
    e.state_dirty = true;
    e.dirty_days.insert(key);
    store::save(e);
  }
}

// The periodic save of a linked account's full outbox: 5,000 sessions of six parts.
void BM_SaveDirtyOutbox(benchmark::State& st) {
  Folder folder;
  const auto f = store::prepare_folders(folder.path);
  engine::Engine e;
  e.data_dir = f.data_dir;
  e.history_dir = f.history_dir;
  for (int k = 0; k < 5000; ++k) {
    Session session;
    session.id = "9d1e0c3b-5a7f-4c2e-8b6d-" + std::to_string(300000000000 + k);
    // The key and the bundle id share one string.
    session.key = session.bundleId = "chrome.exe|web|github.com/acme/widgets";
    session.app = "Google Chrome";
    session.context = make_span(k, kDayStart).context;
    for (int j = 0; j < 6; ++j)
      session.spans.push_back(SessionSpan{"span-" + std::to_string(j), kDayStart + j * 60'000,
                                          kDayStart + j * 60'000 + 30'000, "A window title of ordinary length"});
    e.outbox.push_back(std::move(session));
  }
  // Only the outbox is marked dirty, so the timed save writes the 5,000 sessions.
  for (auto _ : st) {
    e.outbox_dirty = true;
    store::save(e);
  }
}

void BM_DaySpansOfACachedDay(benchmark::State& st) {
  Folder folder;
  engine::Engine e;
  e.history_dir = folder.path;
  const std::string key = store::day_key(kDayStart + 43'200'000);
  // The day, the day before it (w->previous) and an open tracker span are all set up before
  // timing.
  const auto w = store::day_window(key);
  store::day(e, w->previous) = make_day(w->start - 86'400'000);
  store::day(e, key) = make_day(w->start);
  // make_span(600) starts 90,000,000 ms after w->start.
  e.tracker.open = make_span(600, w->start);
  for (auto _ : st) benchmark::DoNotOptimize(store::day_spans(e, key));
}

}  // namespace

// The repetitions report only aggregates; the outbox save, which is in milliseconds, repeats five
// times rather than nine.
BENCHMARK(BM_SaveDirtyStateAndDay)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveDirtyOutbox)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DaySpansOfACachedDay)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
