// A saver killed at any moment leaves every file whole: a child process saves
// ever newer generations of the state, the outbox and a 500-span day in a
// loop and is killed with SIGKILL at random moments. After each kill every
// file must hold exactly the bytes of one complete generation, never older
// than one already seen, nor older than the last one the child saved whole.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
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
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr const char* kDay = "2026-03-08";
// Kills enough to fall at many moments on a quiet machine. A busy one may
// save far slower: the test then goes on until it has seen a kill inside a
// write and a kill after a whole save, for as long as the budget allows.
constexpr int kMinKills = 200;
constexpr auto kBudget = std::chrono::seconds(90);
// The random moment falls within the longer of this and the last save a
// child was seen to take, so that it spans a whole save at any speed.
constexpr microseconds kShortestWindow{10'000};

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

// What a child says through its pipe: once it runs, the generation before
// its first; then each generation it has saved whole.
void tell(int fd, std::int64_t gen) { (void)!::write(fd, &gen, sizeof gen); }

// The child's next word; nothing once it is gone or the deadline passed.
std::optional<std::int64_t> next_word(int fd, Clock::time_point deadline) {
  std::int64_t gen = 0;
  std::size_t got = 0;
  while (got < sizeof gen) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fd, reinterpret_cast<char*>(&gen) + got, sizeof gen - got);
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return gen;
}

// A saving child, killed and reaped also when the test stops early.
struct Saver {
  pid_t pid = -1;
  int words = -1;
  Saver(pid_t p, int fd) : pid(p), words(fd) {}
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;
  // True when it was killed by the signal, not ended otherwise.
  bool kill() {
    ::kill(pid, SIGKILL);
    int status = 0;
    const bool reaped = ::waitpid(pid, &status, 0) == pid;
    pid = -1;
    return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  ~Saver() {
    if (pid > 0) (void)kill();
    ::close(words);
  }
};

[[noreturn]] void save_forever(const store::Folders& f, Content c, std::int64_t first_gen, int words) {
  tell(words, first_gen - 1);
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
    if (!e.state_dirty && !e.outbox_dirty && e.dirty_days.empty()) tell(words, gen);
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
  // Whole saves to wait for before the random moment: none puts it anywhere
  // from the child's first write on, one or two put it after a whole save.
  std::uniform_int_distribution<int> saves_first(0, 2);
  SCOPED_TRACE("seed " + std::to_string(seed));

  const Content base = base_content();
  std::int64_t seen[std::size(files)];  // the generation each file held after the last kill; -1: absent
  std::ranges::fill(seen, -1);
  microseconds window = kShortestWindow;
  int kills = 0;
  int interrupted = 0;  // kills that left a temporary file: the write was cut short
  int after_save = 0;   // kills that came after the child had saved a generation whole
  const auto end = Clock::now() + kBudget;
  while (Clock::now() < end && (kills < kMinKills || interrupted == 0 || after_save == 0)) {
    const std::int64_t first_gen = std::int64_t{kills} * 1'000'000;
    int words[2];
    ASSERT_EQ(::pipe(words), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(words[0]);
      save_forever(f, base, first_gen, words[1]);
    }
    ::close(words[1]);
    Saver saver(pid, words[0]);
    // The moment is counted from when the child runs or has saved, so that
    // it falls within its saving and not within the start of a process.
    std::int64_t whole = first_gen - 1;  // the newest generation the child saved whole
    ASSERT_TRUE(next_word(saver.words, Clock::now() + kBudget)) << "the child never ran";
    auto since = Clock::now();
    for (int saves = saves_first(rng); saves > 0; --saves) {
      const auto gen = next_word(saver.words, Clock::now() + kBudget);
      ASSERT_TRUE(gen) << "the child saved nothing";
      whole = *gen;
      const auto now = Clock::now();
      window = std::max(kShortestWindow, std::chrono::duration_cast<microseconds>(now - since));
      since = now;
    }
    std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<microseconds::rep>(0, window.count())(rng)));
    ASSERT_TRUE(saver.kill());
    ++kills;
    while (const auto gen = next_word(saver.words, Clock::now() + kBudget)) whole = *gen;
    const bool saved_whole = whole >= first_gen;
    bool cut_short = false;
    for (std::size_t i = 0; i < std::size(files); ++i) {
      const SavedFile& file = files[i];
      fs::path tmp = file.path;
      tmp.replace_extension(".json.tmp");
      cut_short = cut_short || fs::exists(tmp);
      const auto text = store::read_file(file.path);
      if (!text) {
        ASSERT_EQ(seen[i], -1) << file.name << " vanished, kill " << kills;
        ASSERT_FALSE(saved_whole) << file.name << " missing after a whole save, kill " << kills;
        continue;
      }
      const std::int64_t gen = generation_in(*text);
      ASSERT_GE(gen, seen[i]) << file.name << " went back, kill " << kills;
      if (saved_whole) {
        ASSERT_GE(gen, whole) << file.name << " lost a whole save, kill " << kills;
      }
      const Content want = content_of(base, gen);
      ASSERT_EQ(*text, file.bytes(want)) << file.name << ", kill " << kills;
      ASSERT_TRUE(file.reads_back(want)) << file.name << " reads back otherwise, kill " << kills;
      seen[i] = gen;
    }
    interrupted += cut_short ? 1 : 0;
    after_save += saved_whole ? 1 : 0;
  }
  RecordProperty("kills", kills);
  RecordProperty("cut_short", interrupted);
  RecordProperty("after_a_whole_save", after_save);
  EXPECT_GT(interrupted, 0) << "no kill landed inside a write in " << kills << " kills";
  EXPECT_GT(after_save, 0) << "no kill came after a completed save in " << kills << " kills";
}

}  // namespace
