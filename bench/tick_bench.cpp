// One tick for an active sample that extends the running span: in a plain
// application, in a browser on a GitHub page (detector included), and with a
// linked account whose outbox holds 0, 500 or 5,000 sessions.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <memory>

#include "common/clock.hpp"
#include "engine/core/host.hpp"
#include "engine/core/tick.hpp"
#include "store/files.hpp"

namespace {

struct QuietHost : engine::Host {
  void changed(const engine::Snapshot&, std::int64_t) override {}
  void today_advanced(const engine::Snapshot&, std::int64_t) override {}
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

// With an outbox size, the account is linked: every tick queues the running
// session again.
void run(benchmark::State& state, const observe::Observation& sample, std::optional<std::size_t> outbox = {}) {
  Folder folder;
  engine::Engine e;
  const auto folders = store::prepare_folders(folder.path);
  e.data_dir = folders.data_dir;
  e.history_dir = folders.history_dir;
  if (outbox) {
    e.connection = Connection{.baseUrl = "https://example.com", .device = {}, .userName = "u"};
    e.device_token = "token";
    for (std::size_t i = 0; i < *outbox; ++i) {
      Session s{.id = "0b7c4d2e-8f1a-4c3b-9d2e-" + std::to_string(100'000'000'000 + i),
                .key = "app.exe",
                .app = "App",
                .bundleId = "app.exe"};
      s.spans.push_back(SessionSpan{"span-" + std::to_string(i), 1'000, 2'000, "A window title"});
      e.outbox.push_back(std::move(s));
    }
  }
  engine::Shared shared(std::move(e), std::make_shared<QuietHost>());
  std::int64_t now = now_ms();
  // Warm: the span is visible, in its session, and saved once.
  for (int i = 0; i < 30; ++i) engine::tick(shared, sample, now += 1000);
  if (outbox) shared.lock()->last_save_at = std::numeric_limits<std::int64_t>::max() / 2;
  for (auto _ : state) {
    // Ten ms apart, so the periodic save stays a rare event as in real use.
    engine::tick(shared, sample, now += 10);
  }
}

observe::Observation plain_app() {
  observe::Observation o;
  o.exe = "code.exe";
  o.app = "code";
  o.title = "main.cpp - vemlo - Visual Studio Code";
  o.can_read_titles = true;
  return o;
}

void BM_TickPlainApp(benchmark::State& state) { run(state, plain_app()); }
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

// The same plain tick with a linked account and an outbox of the given size.
// The periodic save (which writes the whole outbox) is left out: the store
// bench measures writing.
void BM_TickConnectedWithOutbox(benchmark::State& state) {
  run(state, plain_app(), static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_TickConnectedWithOutbox)->Arg(0)->Arg(500)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
