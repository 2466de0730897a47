// A saver killed at any moment leaves every file whole: a child process saves
// ever newer generations of the state, the outbox and a 500-span day in a
// loop and is killed with SIGKILL at random moments. After each kill every
// file must hold exactly the bytes of one complete generation, never older
// than one already seen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/store_days.hpp"
#include "engine/store_files.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"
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
  for (int i = 0; i < 120; ++i) c.outbox.push_back(support::session("queued-" + std::to_string(i), i * 1000, i * 1000 + 500));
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

template <class List, class Ser>
std::string json_of(const List& list, Ser ser) {
  std::string out;
  json::Writer w(out);
  ser(list, w);
  return out;
}

// The generation whose bytes the file holds, after reading it back with the
// program's own readers; -1 when the file is absent; fails the test otherwise.
struct Seen {
  std::int64_t state = -1;
  std::int64_t outbox = -1;
  std::int64_t day = -1;
};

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
  const fs::path state_file = f.data_dir / "state.json";
  const fs::path outbox_file = f.data_dir / "outbox.json";
  const fs::path day_file = store::day_file(f.history_dir, kDay);

  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_us(0, 10000);
  SCOPED_TRACE("seed " + std::to_string(seed));

  const Content base = base_content();
  Seen seen;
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
    interrupted += fs::exists(f.data_dir / "state.json.tmp") || fs::exists(f.data_dir / "outbox.json.tmp") ||
                           fs::exists(f.history_dir / (std::string(kDay) + ".json.tmp"))
                       ? 1
                       : 0;

    Seen now;
    if (auto text = store::read_file(state_file)) {
      now.state = generation_in(*text);
      ASSERT_GE(now.state, seen.state) << "state.json went back, kill " << kills;
      const auto read = store::parse_state(*text);
      ASSERT_TRUE(read) << "state.json unreadable after kill " << kills << ": " << read.error().message;
      const State want = content_of(base, now.state).state;
      ASSERT_EQ(*text, store::write_state(want)) << "kill " << kills;
      ASSERT_EQ(store::load_state(f.data_dir), want);
    } else {
      ASSERT_EQ(seen.state, -1) << "state.json vanished, kill " << kills;
    }
    if (auto text = store::read_file(outbox_file)) {
      now.outbox = generation_in(*text);
      ASSERT_GE(now.outbox, seen.outbox) << "outbox.json went back, kill " << kills;
      const auto want = content_of(base, now.outbox).outbox;
      ASSERT_EQ(*text, json_of(want, store::ser_sessions)) << "kill " << kills;
      ASSERT_EQ(store::load_outbox(f.data_dir, State{}), want);
    } else {
      ASSERT_EQ(seen.outbox, -1) << "outbox.json vanished, kill " << kills;
    }
    if (auto text = store::read_file(day_file)) {
      now.day = generation_in(*text);
      ASSERT_GE(now.day, seen.day) << "the day file went back, kill " << kills;
      const auto want = content_of(base, now.day).day;
      ASSERT_EQ(*text, json_of(want, store::ser_spans)) << "kill " << kills;
      ASSERT_EQ(store::read_spans(day_file), want);
    } else {
      ASSERT_EQ(seen.day, -1) << "the day file vanished, kill " << kills;
    }
    if (std::getenv("CRASH_DEBUG")) std::printf("kill %d: state %lld outbox %lld day %lld\n", kills, (long long)now.state, (long long)now.outbox, (long long)now.day);
    progressed += now.state > seen.state || now.outbox > seen.outbox || now.day > seen.day ? 1 : 0;
    seen = now;
  }
  std::printf("%d kills, %d cut a write short, %d after new content was saved\n", kills, interrupted, progressed);
  EXPECT_GE(kills, kMinKills);
  EXPECT_GT(interrupted, 0) << "no kill landed inside a write";
  EXPECT_GT(progressed, 0) << "no kill came after a completed save";
}

}  // namespace
