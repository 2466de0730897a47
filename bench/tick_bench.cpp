// One tick for an active sample that extends the running span: in a plain
// application, and in a browser on a GitHub page (detector included).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "common/clock.hpp"
#include "engine/host.hpp"
#include "engine/tick.hpp"
#include "store/files.hpp"

namespace {

struct QuietHost : engine::Host {
  void changed(const engine::Snapshot&, std::int64_t) override {}
  void open_url(const std::string&) override {}
  void set_launch_at_login(bool) override {}
  void beta_changed(bool) override {}
  void check_updates() override {}
};

struct Folder {
  Folder() {
    path = std::filesystem::temp_directory_path() / ("vemlo-tick-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void run(benchmark::State& state, const observe::Observation& sample) {
  Folder folder;
  engine::Engine e;
  const auto folders = store::prepare_folders(folder.path);
  e.data_dir = folders.data_dir;
  e.history_dir = folders.history_dir;
  engine::Shared shared(std::move(e), std::make_shared<QuietHost>());
  std::int64_t now = now_ms();
  // Warm: the span is visible, in its session, and saved once.
  for (int i = 0; i < 30; ++i) engine::tick(shared, sample, now += 1000);
  for (auto _ : state) {
    // Ten ms apart, so the periodic save stays a rare event as in real use.
    engine::tick(shared, sample, now += 10);
  }
}

void BM_TickPlainApp(benchmark::State& state) {
  observe::Observation o;
  o.exe = "code.exe";
  o.app = "code";
  o.title = "main.cpp - vemlo - Visual Studio Code";
  o.can_read_titles = true;
  run(state, o);
}
BENCHMARK(BM_TickPlainApp);

void BM_TickBrowserGitHub(benchmark::State& state) {
  observe::Observation o;
  o.exe = "chrome.exe";
  o.app = "chrome";
  o.title = "Fix the parser by ana - Pull Request #12 - acme/tool - Google Chrome";
  o.page_title = "Fix the parser by ana - Pull Request #12 - acme/tool";
  o.url = "https://github.com/acme/tool/pull/12";
  o.browser = BrowserAccess::granted;
  o.can_read_titles = true;
  run(state, o);
}
BENCHMARK(BM_TickBrowserGitHub);

}  // namespace

BENCHMARK_MAIN();
