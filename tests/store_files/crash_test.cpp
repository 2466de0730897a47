// A saver killed at any moment leaves every file whole: a child process saves
// ever newer generations of the state, the outbox and a 500-span day in a
// loop and is killed with SIGKILL at random moments. After each kill every
// file must hold exactly the bytes of one complete generation, never older
// than one already seen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "common/clock.hpp"
#include "engine/core/store_days.hpp"
#include "engine/core/store_files.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"
#include "support/day_files.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDay = "2026-03-08";
constexpr int kMinKills = 200;
constexpr int kMaxKills = 1000;

// Every record of a generation carries its number, so bytes on disk can be
// matched against exactly one generation.
std::string stamp(std::int64_t gen) { return "generation " + std::to_string(gen); }

// What one save writes. Built once before the kills start, so that a child
// reaches its first save at once and then only restamps the records.
struct Content {
  State state;
  std::vector<Session> outbox;
  std::vector<Span> day;
};

Content base_content() {
  Content c;
  for (int i = 0; i < 60; ++i)
    c.state.sessions.open.push_back(support::session("open-" + std::to_string(i), i * 1000, i * 1000 + 500));
  c.state.prefs.privateApps = {""};
  for (int i = 0; i < 120; ++i)
    c.outbox.push_back(support::session("queued-" + std::to_string(i), i * 1000, i * 1000 + 500));
  const std::int64_t start = support::utc_ms(2026, 3, 8, 1);
  for (int i = 0; i < 200; ++i)
    c.day.push_back(support::span("span-" + std::to_string(i), start + i * 60'000, start + i * 60'000 + 30'000));
  return c;
}

void stamp_into(Content& c, std::int64_t gen) {
  const std::string text = stamp(gen);
  c.state.prefs.privateApps[0] = text;
  c.state.tracker.open = support::span("running", gen, gen + 1);
  for (auto& session : c.state.sessions.open) session.app = text;
  for (auto& session : c.outbox) session.spans[0].title = text;
  for (auto& span : c.day) span.title = text;
}

Content content_of(const Content& base, std::int64_t gen) {
  Content c = base;
  stamp_into(c, gen);
  return c;
}

// One file a save writes: its bytes for a generation's content, and whether
// the program's own reader gives that content back.
struct SavedFile {
  const char* name;
  fs::path path;
  std::function<std::string(const Content&)> bytes;
  std::function<bool(const Content&)> reads_back;
};

// The generation whose bytes a file holds; -2 when it names none.
std::int64_t generation_in(const std::string& text) {
  const auto at = text.find("generation ");
  if (at == std::string::npos) return -2;
  return std::stoll(text.substr(at + 11));
}

[[noreturn]] void save_forever(const store::Folders& f, Content c, std::int64_t first_gen) {
  engine::Engine e;
  e.data_dir = f.data_dir;
  e.history_dir = f.history_dir;
  e.days[kDay] = c.day;
  for (std::int64_t gen = first_gen;; ++gen) {
    stamp_into(c, gen);
    static_cast<State&>(e) = c.state;
    e.outbox = c.outbox;
    e.days[kDay] = c.day;
    e.state_dirty = e.outbox_dirty = true;
    e.dirty_days.insert(kDay);
    store::save(e);
  }
}

TEST(Crash, ASaverKilledAtAnyMomentLeavesEveryFileWhole) {
  support::ScopedTimeZone tz("UTC");
  support::TempDir dir;
  const auto f = store::prepare_folders(dir.path());
  const SavedFile files[] = {
      {"state.json", f.data_dir / "state.json", [](const Content& c) { return store::write_state(c.state); },
       [&](const Content& c) { return store::load_state(f.data_dir, now_ms()) == c.state; }},
      {"outbox.json", f.data_dir / "outbox.json", [](const Content& c) { return store::write_sessions(c.outbox); },
       [&](const Content& c) { return store::load_outbox(f.data_dir, State{}, now_ms()) == c.outbox; }},
      {"the day file", store::day_file(f.history_dir, kDay), [](const Content& c) { return store::write_spans(c.day); },
       [&](const Content& c) { return support::read_spans(store::day_file(f.history_dir, kDay)) == c.day; }},
  };

  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_us(0, 10000);
  SCOPED_TRACE("seed " + std::to_string(seed));

  const Content base = base_content();
  std::int64_t seen[std::size(files)];  // the generation each file held after the last kill; -1: absent
  std::ranges::fill(seen, -1);
  int kills = 0;
  int interrupted = 0;  // kills that left a temporary file: the write was cut short
  int progressed = 0;   // kills after which some file held a newer generation
  while (kills < kMaxKills && (kills < kMinKills || interrupted == 0)) {
    const std::int64_t first_gen = std::int64_t{kills} * 1'000'000;
    // The child says when it runs, so the random moment falls within its
    // saving and not within the start of a process.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      const char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      ::close(ready[1]);
      save_forever(f, base, first_gen);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ++kills;
    bool cut_short = false;
    bool newer = false;
    for (std::size_t i = 0; i < std::size(files); ++i) {
      const SavedFile& file = files[i];
      fs::path tmp = file.path;
      tmp.replace_extension(".json.tmp");
      cut_short = cut_short || fs::exists(tmp);
      const auto text = store::read_file(file.path);
      if (!text) {
        ASSERT_EQ(seen[i], -1) << file.name << " vanished, kill " << kills;
        continue;
      }
      const std::int64_t gen = generation_in(*text);
      ASSERT_GE(gen, seen[i]) << file.name << " went back, kill " << kills;
      const Content want = content_of(base, gen);
      ASSERT_EQ(*text, file.bytes(want)) << file.name << ", kill " << kills;
      ASSERT_TRUE(file.reads_back(want)) << file.name << " reads back otherwise, kill " << kills;
      newer = newer || gen > seen[i];
      seen[i] = gen;
    }
    interrupted += cut_short ? 1 : 0;
    progressed += newer ? 1 : 0;
  }
  RecordProperty("kills", kills);
  RecordProperty("cut_short", interrupted);
  RecordProperty("after_new_content", progressed);
  EXPECT_GE(kills, kMinKills);
  EXPECT_GT(interrupted, 0) << "no kill landed inside a write";
  EXPECT_GT(progressed, 0) << "no kill came after a completed save";
}

}  // namespace
