// Nothing queued is lost when the program dies at any moment: link_probe runs
// the server loop over a queued outbox and is killed with SIGKILL again and
// again while it uploads, the outbox changing between runs as the tracker
// would change it; at the end the server holds every session in its latest
// form and outbox.json is empty. Also: link_probe's own interface.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "api/push_payload.hpp"
#include "common/clock.hpp"
#include "link/fake_account.hpp"
#include "sessions/sessions.hpp"
#include "engine/core/store_files.hpp"
#include "store/files.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace {

std::filesystem::path probe_path() {
  const char* build = std::getenv("VEMLO_BUILD_DIR");
  return std::filesystem::path(build ? build : ".") / "tests" / "link_probe";
}

// A data folder for link_probe: state.json linked to the account, outbox.json.
struct Data {
  support::TempDir dir;
  std::filesystem::path data = dir / "data";

  explicit Data(const std::string& base_url) {
    std::filesystem::create_directories(data / "history");
    State s;
    s.connection = Connection{.baseUrl = base_url, .device = Device{.id = "d1"}, .userName = "Ada"};
    store::write_json_file(data / "state.json", store::write_state(s));
  }
  void write_outbox(const std::vector<Session>& outbox) const {
    std::string out;
    json::Writer w(out);
    store::ser_sessions(outbox, w);
    store::write_json_file(data / "outbox.json", out);
  }
  std::vector<Session> outbox() const { return store::load_outbox(data, State{}, now_ms()); }
};

class Probe {
 public:
  Probe(const std::string& base_url, const std::filesystem::path& data, int seconds, int out_fd = -1) {
    const std::string exe = probe_path().string();
    std::vector<std::string> args = {exe,       "--data", data.string(), "--seconds", std::to_string(seconds),
                                     "--token", "tok"};
    std::vector<std::string> env = {"VEMLO_BASE_URL=" + base_url, "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  bool started() const { return pid_ > 0; }
  // True when it died by the signal.
  bool kill_now() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

Session new_session(int n) {
  return support::session("k" + std::to_string(n), 1'780'000'000'000 + n * 100'000LL,
                          1'780'000'060'000 + n * 100'000LL);
}

// One data folder, its own account server and its own line of runs.
struct LaneResult {
  int kills_while_uploading = 0;
  int runs = 0;
  std::size_t sessions = 0;
  std::size_t missing = 0;  // queued, never left, not on the server
  std::size_t stale = 0;    // on the server in an older form than the last queued
  std::size_t left = 0;     // still in outbox.json after the last run
  int last_exit = -1;
};

LaneResult run_lane(unsigned seed, int kills_wanted) {
  LaneResult result;
  std::mt19937 rng(seed);
  test::Account account;
  account.keep_latest_end = true;
  // Slow, choosy answers keep the uploads going for many runs: most sessions
  // are put off for the clock, some batches are refused as too large.
  std::mutex rng_mutex;
  std::mt19937 server_rng(seed + 1);
  account.on_activity = [&](const test::Upload& u) {
    std::lock_guard lock(rng_mutex);
    support::Reply reply;
    if (u.ids.size() > 1 && std::uniform_int_distribution(0, 99)(server_rng) < 15) {
      reply = test::refuse(413, "too_large", "Too large");
    } else {
      std::vector<std::pair<std::string, std::string>> later;
      for (const auto& id : u.ids)
        if (std::uniform_int_distribution(0, 99)(server_rng) < 90) later.emplace_back(id, "in_future");
      reply = test::accepted(u.ids.size() - later.size(), later);
    }
    reply.delay = std::chrono::milliseconds(std::uniform_int_distribution(0, 8)(server_rng));
    return reply;
  };

  Data data(account.base_url());
  FILE* quiet = std::fopen("/dev/null", "w");
  std::map<std::string, Session> truth;  // every session ever queued, in its latest form
  int next_new = 0;
  std::vector<Session> outbox;
  const auto add_new = [&](int n) {
    std::vector<Session> fresh;
    for (int i = 0; i < n; ++i) fresh.push_back(new_session(static_cast<int>(seed % 1000) * 100'000 + next_new++));
    for (const auto& s : fresh) truth[s.id] = s;
    (void)sessions::enqueue(outbox, fresh);
  };

  while (result.kills_while_uploading < kills_wanted && result.runs < kills_wanted * 4) {
    ++result.runs;
    // While the program is down the tracker's files change as the tick would
    // change them: later spans join sessions (sent or not), new ones queue.
    outbox = data.outbox();
    if (outbox.size() < 100) add_new(250);
    for (int i = std::uniform_int_distribution(0, 3)(rng); i > 0; --i) {
      auto it =
          std::next(truth.begin(), std::uniform_int_distribution<long>(0, static_cast<long>(truth.size()) - 1)(rng));
      Session newer = it->second;
      const auto end = newer.spans.back().endedAt;
      newer.spans.push_back(SessionSpan{.spanId = newer.id + "-" + std::to_string(newer.spans.size()),
                                        .startedAt = end + 1000,
                                        .endedAt = end + 61'000});
      it->second = newer;
      (void)sessions::enqueue(outbox, {newer});
    }
    data.write_outbox(outbox);

    // Most runs die at a random moment after their first upload began; the
    // others at a random moment of their start-up.
    const std::size_t uploads_before = account.uploads().size();
    const bool while_uploading = std::uniform_int_distribution(0, 9)(rng) != 0;
    Probe probe(account.base_url(), data.data, 30, ::fileno(quiet));
    if (!probe.started()) break;
    if (while_uploading) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (account.uploads().size() == uploads_before && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution(0, 40'000)(rng)));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution(0, 30'000)(rng)));
    }
    if (!probe.kill_now()) break;
    if (account.uploads().size() > uploads_before) ++result.kills_while_uploading;
  }

  // A last run that is left alone, against a server that takes everything.
  account.on_activity = nullptr;
  Probe last(account.base_url(), data.data, 3, ::fileno(quiet));
  if (last.started()) result.last_exit = last.wait_exit();
  std::fclose(quiet);
  result.left = data.outbox().size();
  result.sessions = truth.size();
  for (const auto& [id, s] : truth) {
    const auto held = account.held(id);
    if (!held) {
      ++result.missing;
    } else if (*held != api::push_session_json(api::push_payload(s))) {
      ++result.stale;
    }
  }
  return result;
}

TEST(KillTest, EveryQueuedSessionReachesTheServerInItsLatestForm) {
  ASSERT_TRUE(std::filesystem::exists(probe_path())) << probe_path();
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Four lines of runs side by side, so that 100 kills take seconds.
  constexpr int kLanes = 4;
  std::vector<LaneResult> results(kLanes);
  {
    std::vector<std::jthread> lanes;
    for (int i = 0; i < kLanes; ++i) lanes.emplace_back([&, i] { results[i] = run_lane(seed + 7919u * i, 25); });
  }
  int kills = 0;
  for (const auto& r : results) {
    kills += r.kills_while_uploading;
    EXPECT_EQ(r.last_exit, 0);
    EXPECT_EQ(r.left, 0u) << "sessions left in outbox.json";
    EXPECT_EQ(r.missing, 0u) << "of " << r.sessions << " sessions never reached the server";
    EXPECT_EQ(r.stale, 0u) << "of " << r.sessions << " sessions are on the server in an older form";
  }
  EXPECT_GE(kills, 100);
}

TEST(LinkProbe, RunsTheLoopAndPrintsTheSyncStatus) {
  test::Account account;
  Data data(account.base_url());
  std::vector<Session> outbox;
  for (int i = 0; i < 5; ++i) outbox.push_back(new_session(i));
  data.write_outbox(outbox);
  support::TempDir out_dir;
  const auto out_path = out_dir / "out.txt";
  FILE* out = std::fopen(out_path.c_str(), "w");
  ASSERT_TRUE(out);
  Probe probe(account.base_url(), data.data, 1, ::fileno(out));
  ASSERT_TRUE(probe.started());
  EXPECT_EQ(probe.wait_exit(), 0);
  std::fclose(out);
  const auto text = store::read_file(out_path).value_or("");
  EXPECT_TRUE(text.starts_with(R"({"lastOkAt":)")) << text;
  EXPECT_TRUE(text.ends_with("}\n")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(account.held_count(), 5u);
  EXPECT_TRUE(data.outbox().empty());
  // The account refresh ran first, with the token given, and its settings were saved.
  const auto requests = account.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/api/v1/me");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tok");
  const auto state = store::load_state(data.data, now_ms());
  ASSERT_TRUE(state.settings);
  EXPECT_EQ(state.settings->flushIntervalSeconds, 120u);
}

}  // namespace
