// The data folder: replacing files whole, saving what is dirty, starting from
// whatever is on disk, pruning and clearing the history, and going on when the
// folder is gone, blocked or full of garbage.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "common/clock.hpp"
#include "engine/core/store_days.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/store_filing.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"
#include "store_files/data_folder.hpp"
#include "support/day_files.hpp"
#include "support/engine.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

#ifndef _WIN32
#include "common/write_all.hpp"
#endif

namespace {

namespace fs = std::filesystem;
using support::span;
using support::utc_ms;

using namespace store_files_test;

// ---- layout ----------------------------------------------------------------

TEST(Layout, FoldersUnderTheApplicationDataFolder) {
  // Pins the layout as plain path joins: data sits right under the application folder, history
  // right under data, and a day file is its key with .json added.
  const auto f = store::folders_in("/home/u/.local/share/com.plimsode.vemlo-desktop");
  EXPECT_EQ(f.data_dir, fs::path("/home/u/.local/share/com.plimsode.vemlo-desktop/data"));
  EXPECT_EQ(f.history_dir, fs::path("/home/u/.local/share/com.plimsode.vemlo-desktop/data/history"));
  EXPECT_EQ(store::day_file(f.history_dir, "2026-03-08"), f.history_dir / "2026-03-08.json");
}

TEST(Layout, LinuxApplicationDataFolderFollowsXdg) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> want;
  };
  // An absolute XDG value is used as it is; an unset, empty or relative one falls back to
  // HOME/.local/share. An empty, unset or relative HOME gives no folder at all, so the caller gets
  // nullopt rather than a guessed path.
  const Case cases[] = {
      {"/data", "/home/u", fs::path("/data/id")},
      {nullptr, "/home/u", fs::path("/home/u/.local/share/id")},
      {"", "/home/u", fs::path("/home/u/.local/share/id")},
      {"relative/path", "/home/u", fs::path("/home/u/.local/share/id")},
      {nullptr, "", std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "not/absolute", std::nullopt},
  };
  // Null pointers are printed as "(unset)" so that a failing case can be told apart from the one
  // with an empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(store::linux_app_data_dir(c.xdg, c.home, "id"), c.want)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(Layout, PreparingCreatesTheHistoryFolderWithItsParents) {
  support::TempDir dir;
  // Neither "a" nor "b" exists yet, so the history folder can only appear if every missing parent
  // is created on the way.
  const auto f = store::prepare_folders(dir / "a" / "b");
  EXPECT_TRUE(fs::is_directory(f.history_dir));
}

#ifndef _WIN32  // POSIX modes; Windows folders take their owner's rights
// ---- private to the user --------------------------------------------------

mode_t mode_of(const fs::path& p) {
  // lstat rather than stat, so a symlink reports its own mode and not its target's. A path that
  // cannot be read gives 0, which differs from every mode the tests want, so it shows up as a
  // mismatch.
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so 0700
  // compares directly against a folder.
  return st.st_mode & 07777;
}

struct ModeCase {
  fs::path path;
  mode_t want;
};

void expect_modes(const std::vector<ModeCase>& cases) {
  for (const auto& c : cases) {
    // Both modes are streamed in octal so that a failure reads like 755 against 700.
    EXPECT_EQ(mode_of(c.path), c.want) << c.path << std::oct << " has mode " << mode_of(c.path) << ", not " << c.want;
  }
}

// The user's umask for one test.
class ScopedUmask {
 public:
  // umask returns the mask it replaces; that mask is put back in the destructor. Copying is
  // deleted so that the restore happens exactly once.
  explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(before_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t before_;
};

TEST(Privacy, FoldersAndFilesAreCreatedForTheUserAlone) {
  // With nothing masked, a file created with a loose mode would keep it, so any 0700 or 0600 seen
  // below must come from modes the program chose itself.
  const ScopedUmask nothing_masked(0);
  support::TempDir dir;
  const fs::path app = dir / "share" / "app";
  // Both "share" and "app" are missing at this point, and the expectations below require the
  // intermediate folders to be made private too, not only the leaf.
  engine::Engine e = support::engine_in(app);
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  e.outbox = {support::session("s1")};
  e.outbox_dirty = true;
  // The outbox was marked dirty by hand; record_span files the span and brings state.json and
  // outbox.json to disk alongside the day file.
  store::record_span(e, span("a", t, t + 60'000), t + 60'000);
  const fs::path day = store::day_file(e.history_dir, store::day_key(t));
  expect_modes({{dir / "share", 0700},
                {app, 0700},
                {e.data_dir, 0700},
                {e.history_dir, 0700},
                {e.data_dir / "state.json", 0600},
                {e.data_dir / "outbox.json", 0600},
                {day, 0600}});
  // Clearing the history makes the folder anew, as private as before.
  store::clear_history(e);
  // Recording after the clear forces the history folder to be created again, and its mode is
  // checked once more.
  store::record_span(e, span("b", t + 120'000, t + 180'000), t + 180'000);
  expect_modes({{e.history_dir, 0700}, {day, 0600}});
}

TEST(Privacy, OpeningTheDataFolderClosesWhatEarlierVersionsLeftOpen) {
  support::TempDir dir;
  const fs::path app = dir / "app", data = app / "data", history = data / "history";
  const fs::path outside = dir / "outside", outside_file = dir / "outside.json";
  // Builds a tree as a looser earlier program might have left it, plus a folder and a file outside
  // the tree that must stay untouched.
  for (const auto& folder : {history / "sub", outside}) fs::create_directories(folder);
  for (const auto& file :
       {data / "state.json", data / "outbox.json", data / "state.json.tmp", history / "2026-03-08.json",
        history / "sub" / "deeper.json", outside / "x.json", outside_file}) {
    write_text(file, "[]");
  }
  // Modes are set explicitly because the test's umask may already have narrowed what
  // create_directories and the file writes produced.
  for (const auto& folder : {app, data, history, history / "sub", outside}) fs::permissions(folder, fs::perms(0755));
  for (const auto& file :
       {data / "state.json", data / "outbox.json", data / "state.json.tmp", history / "2026-03-08.json",
        history / "sub" / "deeper.json", outside / "x.json", outside_file}) {
    fs::permissions(file, fs::perms(0644));
  }
  // Links to places outside the tree, and a pipe: none of them is followed
  // or opened.
  fs::create_symlink(outside_file, data / "link.json");
  fs::create_directory_symlink(outside, history / "linked");
  // Opening a FIFO for reading blocks until a writer appears, so the test would hang if the
  // program opened it. Its 0644 mode below shows it was not chmodded either.
  ASSERT_EQ(::mkfifo((data / "pipe").c_str(), 0644), 0);

  const auto f = store::prepare_folders(app);

  EXPECT_EQ(f.history_dir, history);
  // The application, data and history folders and the files at the first two levels are tightened,
  // and so is the subfolder itself, but nothing inside it. Anything reached only through the links
  // keeps its mode, so a tightening that followed a link would fail here.
  expect_modes({{app, 0700},
                {data, 0700},
                {history, 0700},
                {history / "sub", 0700},
                {data / "state.json", 0600},
                {data / "outbox.json", 0600},
                {data / "state.json.tmp", 0600},
                {history / "2026-03-08.json", 0600},
                // Below the day files' level nothing is the program's.
                {history / "sub" / "deeper.json", 0644},
                {outside, 0755},
                {outside / "x.json", 0644},
                {outside_file, 0644},
                {data / "pipe", 0644}});
  EXPECT_TRUE(fs::is_symlink(data / "link.json"));
  EXPECT_TRUE(fs::is_symlink(history / "linked"));
}

TEST(Privacy, AnApplicationFolderThatIsALinkIsNotChangedThroughIt) {
  support::TempDir dir;
  const fs::path elsewhere = dir / "elsewhere", app = dir / "app";
  fs::create_directories(elsewhere / "data" / "history");
  write_text(elsewhere / "data" / "state.json", "{}");
  fs::permissions(elsewhere, fs::perms(0755));
  fs::permissions(elsewhere / "data", fs::perms(0755));
  fs::permissions(elsewhere / "data" / "state.json", fs::perms(0644));
  // The application folder itself is a link; everything behind it has loose modes that must
  // survive prepare_folders.
  fs::create_directory_symlink(elsewhere, app);

  const auto f = store::prepare_folders(app);
  EXPECT_TRUE(fs::is_directory(f.history_dir));  // the program still works through it
  // All three modes are unchanged, so no chmod went through the link, even though the folders
  // behind it are still used.
  expect_modes({{elsewhere, 0755}, {elsewhere / "data", 0755}, {elsewhere / "data" / "state.json", 0644}});
}
#endif

// ---- write_json_file -------------------------------------------------------

TEST_F(DataFolder, WriteReplacesTheFileWholeThroughATemporaryFile) {
  store::write_json_file(data("state.json"), "{\"a\":1}");
  EXPECT_EQ(text_of(data("state.json")), "{\"a\":1}");
  // The second write is shorter than the first, and its exact bytes read back, so the file is
  // replaced and not overwritten in place.
  store::write_json_file(data("state.json"), "{}");
  EXPECT_EQ(text_of(data("state.json")), "{}");
  // A successful write leaves no temporary file behind beside its target.
  EXPECT_FALSE(fs::exists(data("state.json.tmp")));
  // A temporary file left by an earlier run is simply overwritten.
  write_text(e_.history_dir / "2026-03-08.json.tmp", "half a fi");
  // The stale partial temporary file does not block the write, and it is gone once the write is
  // done.
  store::write_json_file(e_.history_dir / "2026-03-08.json", "[]");
  EXPECT_EQ(text_of(e_.history_dir / "2026-03-08.json"), "[]");
  EXPECT_FALSE(fs::exists(e_.history_dir / "2026-03-08.json.tmp"));
}

TEST_F(DataFolder, AFailedWriteLeavesTheOldFileAndReportsNothing) {
  // true is returned on success; the false results below are the only signal a caller gets.
  EXPECT_TRUE(store::write_json_file(data("outbox.json"), "[1]"));
  // The temporary file's place is taken by a folder: the write cannot start,
  // and the folder is not the write's to remove.
  fs::create_directory(data("outbox.json.tmp"));
  // The old bytes stay because a failed write never renamed anything over them.
  EXPECT_FALSE(store::write_json_file(data("outbox.json"), "[2]"));
  EXPECT_EQ(text_of(data("outbox.json")), "[1]");
  EXPECT_TRUE(fs::is_directory(data("outbox.json.tmp")));
  // The target is a folder: the rename fails, the folder stays, and the
  // written temporary file goes.
  fs::remove(data("outbox.json.tmp"));
  // A non-empty folder at the target cannot be replaced by a rename of a regular file.
  fs::create_directory(data("state.json"));
  fs::create_directory(data("state.json") / "inside");
  EXPECT_FALSE(store::write_json_file(data("state.json"), "{}"));
  EXPECT_TRUE(fs::is_directory(data("state.json") / "inside"));
  // The temporary file that was written before the failed rename is cleaned up.
  EXPECT_FALSE(fs::exists(data("state.json.tmp")));
  // No folder at all.
  EXPECT_FALSE(store::write_json_file(dir_ / "gone" / "state.json", "{}"));
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

#ifndef _WIN32  // POSIX signals interrupting a write
TEST(WriteAll, AWriteInterruptedBySignalsIsCarriedOn) {
  // A pipe drained slowly keeps the writer blocking in the system while a
  // timer's signals arrive without restarting calls. (A data file's own writes
  // are seldom interrupted; those to a network folder are.)
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // 256 KiB is more than a pipe holds by default on Linux, so write_all must block and be resumed
  // many times.
  const std::string bytes(1 << 18, 'x');
  sigset_t alarm, before;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  // Threads inherit the creating thread's signal mask, so blocking SIGALRM around the thread's
  // creation keeps the reader from ever taking the signal; the mask is restored right after.
  pthread_sigmask(SIG_BLOCK, &alarm, &before);  // the reader never takes the signals
  std::string received;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) {
      received.append(buf, static_cast<std::size_t>(n));
      // About 5 ms per 4 KiB chunk makes the drain last roughly 64 × 5 ms ≈ 320 ms, enough for
      // many 2 ms alarms to land during the write.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  struct sigaction on_alarm {
  }, previous{};
  // sa_flags stays zero, so SA_RESTART is not set and a blocked write returns early with EINTR or
  // a short count, which write_all must carry on from.
  on_alarm.sa_handler = [](int) {};
  sigaction(SIGALRM, &on_alarm, &previous);
  itimerval every{{0, 2000}, {0, 2000}}, off{};
  setitimer(ITIMER_REAL, &every, nullptr);

  const bool written = common::write_all(pipe_fds[1], std::as_bytes(std::span(bytes)));

  // The timer is stopped before the old handler comes back, so that no SIGALRM can arrive under
  // the default action, which would end the process.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  ::close(pipe_fds[1]);
  reader.join();
  ::close(pipe_fds[0]);
  EXPECT_TRUE(written);
  // A write that was interrupted and resumed must still deliver every byte, once and in full.
  EXPECT_EQ(received.size(), bytes.size());
}
#endif

// ---- save ------------------------------------------------------------------

TEST_F(DataFolder, SaveWritesOnlyWhatIsDirtyAndClearsTheFlags) {
  e_.prefs.paused = true;
  e_.outbox = {support::session("s1")};
  const Span a = span("a", utc_ms(2026, 3, 8, 9), utc_ms(2026, 3, 8, 10));
  store::day(e_, "2026-03-08").push_back(a);
  e_.dirty_days = {"2026-03-08", "2026-03-01"};  // the second has no cache entry: skipped

  // Only dirty_days is set; state_dirty and outbox_dirty are still false, so the state and outbox
  // files must not appear.
  store::save(e_);  // nothing dirty but the days
  EXPECT_FALSE(fs::exists(data("state.json")));
  EXPECT_FALSE(fs::exists(data("outbox.json")));
  EXPECT_EQ(text_of(store::day_file(e_.history_dir, "2026-03-08")), spans_json({a}));
  // A dirty key with no cached day is dropped from the set without writing a file for it.
  EXPECT_FALSE(fs::exists(store::day_file(e_.history_dir, "2026-03-01")));
  EXPECT_TRUE(e_.dirty_days.empty());

  e_.state_dirty = true;
  e_.outbox_dirty = true;
  store::save(e_);
  // The file holds exactly the bytes write_state produces for the engine's current state.
  EXPECT_EQ(text_of(data("state.json")), store::write_state(e_.state()));
  EXPECT_EQ(text_of(data("outbox.json")), sessions_json(e_.outbox));
  EXPECT_FALSE(e_.state_dirty);
  EXPECT_FALSE(e_.outbox_dirty);

  // A clean save touches nothing.
  fs::remove(data("state.json"));
  store::save(e_);
  EXPECT_FALSE(fs::exists(data("state.json")));
}

TEST_F(DataFolder, SavedFilesReadBackAsTheSameRecords) {
  e_.tracker.open = span("run", 1000, 50'000);
  e_.sessions.carry["k"] = CarryEntry{"id", 5};
  // The second field is the value checked below: it must never appear in the saved bytes.
  e_.pairing = Pairing{"p", "secret", "CODE", "https://x", "2026-03-08T00:00:00Z", 5, {}};
  e_.outbox = {support::session("s1"), support::session("s2")};
  e_.state_dirty = e_.outbox_dirty = true;
  store::save(e_);
  EXPECT_EQ(text_of(data("state.json")).find("secret"), std::string::npos);  // never written
  State back = store::load_state(e_.data_dir, now_ms());
  EXPECT_FALSE(back.pairing);  // a pairing does not outlive the process
  State want = e_.state();
  want.pairing.reset();
  // Apart from the pairing, the loaded state equals the saved one field for field.
  EXPECT_EQ(back, want);
  // The loaded state is passed in, because load_outbox can depend on it (see the regrouping test
  // below).
  EXPECT_EQ(store::load_outbox(e_.data_dir, back, now_ms()), e_.outbox);
}

// ---- load_state ------------------------------------------------------------

TEST_F(DataFolder, AnUnreadableStateGivesTheDefault) {
  // 128 nested arrays inside an object; load_state is expected to reject this depth and fall back
  // to the default.
  const std::string deep = "{\"x\":" + std::string(128, '[') + std::string(128, ']') + "}";
  struct Case {
    const char* name;
    std::string content;
  };
  // Each case alone must give the default State; no partly read state survives. A missing required
  // field or a null where an object belongs counts the same as bad JSON.
  const Case cases[] = {
      {"empty file", ""},
      {"trailing text", "{} x"},
      {"not an object", "[]"},
      {"a required field missing",
       R"({"connection":{"baseUrl":"b","device":{"id":"i","kind":"k","name":"n","createdAt":"c"}}})"},
      {"sync null", R"({"sync":null})"},
      {"nested too deeply", deep},
      {"garbage", "\xff\xfe\x00\x01"},
  };
  for (const auto& c : cases) {
    write_text(data("state.json"), c.content);
    EXPECT_EQ(store::load_state(e_.data_dir, now_ms()), State{}) << c.name;
  }
  // A missing file, a folder in the file's place, and a missing data folder all give the default
  // as well.
  fs::remove(data("state.json"));
  EXPECT_EQ(store::load_state(e_.data_dir, now_ms()), State{});
  fs::create_directory(data("state.json"));
  EXPECT_EQ(store::load_state(e_.data_dir, now_ms()), State{});
  EXPECT_EQ(store::load_state(dir_ / "no-such-folder", now_ms()), State{});
}

TEST_F(DataFolder, LoadingDropsEmptySessionsAndSecretlessPairings) {
  State s;
  s.prefs.paused = true;
  s.sessions.open = {support::session("keep"), support::session("empty")};
  // This session keeps its id but loses all its spans, which makes it the one to be dropped.
  s.sessions.open[1].spans.clear();
  // An empty second field is what marks a pairing without a secret, and such a pairing is dropped
  // on load.
  s.pairing = Pairing{"p", "", "CODE", "https://x", "2026-03-08T00:00:00Z", 5, {}};
  // Surrounding whitespace is accepted, unlike the trailing text in the unreadable cases above.
  write_text(data("state.json"), " \n" + store::write_state(s) + "\r\n\t");
  State loaded = store::load_state(e_.data_dir, now_ms());
  EXPECT_TRUE(loaded.prefs.paused);
  ASSERT_EQ(loaded.sessions.open.size(), 1u);
  EXPECT_EQ(loaded.sessions.open[0].id, "keep");
  EXPECT_FALSE(loaded.pairing);

  // A pairing that does carry its secret (never written by this program) stays.
  std::string text = store::write_state(s);
  const std::string empty_secret = R"("pollSecret":"")";
  // Swaps the empty field in the serialized text for a non-empty value, producing a file this
  // program would not write itself.
  text.replace(text.find(empty_secret), empty_secret.size(), R"("pollSecret":"kept")");
  write_text(data("state.json"), text);
  ASSERT_TRUE(store::load_state(e_.data_dir, now_ms()).pairing);
  EXPECT_EQ(store::load_state(e_.data_dir, now_ms()).pairing->pollSecret, "kept");
}

// ---- load_outbox -----------------------------------------------------------

TEST_F(DataFolder, TheOutboxDropsSessionsWithoutSpans) {
  std::vector<Session> list = {support::session("a"), support::session("b"), support::session("c")};
  list[1].spans.clear();
  // The middle session has no spans and must be dropped while the order of the others is kept.
  write_text(data("outbox.json"), sessions_json(list));
  const auto outbox = store::load_outbox(e_.data_dir, State{}, now_ms());
  ASSERT_EQ(outbox.size(), 2u);
  EXPECT_EQ(outbox[0].id, "a");
  EXPECT_EQ(outbox[1].id, "c");
}

TEST_F(DataFolder, AnOutboxOfSpansIsRegroupedWithTheStoredGap) {
  // Two spans of one subject four minutes apart: one session with the default
  // gap, two with a stored gap of one minute.
  const std::vector<Span> spans = {span("b", 400'000, 460'000), span("a", 100'000, 160'000)};
  write_text(data("outbox.json"), spans_json(spans));
  const auto one = store::load_outbox(e_.data_dir, State{}, now_ms());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].spans.size(), 2u);
  // The group is ordered by start, so a comes first although it was listed second.
  EXPECT_EQ(one[0].spans[0].spanId, "a");

  State with_gap;
  with_gap.settings = TrackerSettings{{}, 60, 300, 60};
  // With the stored settings the four-minute gap is too wide, so each span becomes its own
  // session, still ordered by start.
  const auto two = store::load_outbox(e_.data_dir, with_gap, now_ms());
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].spans[0].spanId, "a");
  EXPECT_EQ(two[1].spans[0].spanId, "b");
  EXPECT_NE(one[0].id, two[0].id);                             // every start regroups with new ids
  EXPECT_EQ(text_of(data("outbox.json")), spans_json(spans));  // the file keeps its older form
}

TEST_F(DataFolder, AnOutboxOfNeitherFormIsEmpty) {
  // An empty file, an object, an array of a non-record, a record missing its fields, and two
  // arrays: none of these is a session list or a span list, so each gives an empty outbox.
  for (const std::string content : {"", "{}", "[1]", "[{\"id\":\"x\"}]", "[] []"}) {
    write_text(data("outbox.json"), content);
    EXPECT_TRUE(store::load_outbox(e_.data_dir, State{}, now_ms()).empty()) << content;
  }
  // A missing file and a folder in the file's place give an empty outbox too.
  fs::remove(data("outbox.json"));
  EXPECT_TRUE(store::load_outbox(e_.data_dir, State{}, now_ms()).empty());
  fs::create_directory(data("outbox.json"));
  EXPECT_TRUE(store::load_outbox(e_.data_dir, State{}, now_ms()).empty());
}

// ---- prune_history, trim_days, clear_history -----------------------------

TEST_F(DataFolder, PruningDeletesOnlyTheProgramsOwnFilesOfOldDays) {
  const std::int64_t noon = utc_ms(2026, 6, 30, 10);  // 12:00 in Berlin: the cutoff is 2026-04-01
  // Files of days before the cutoff that the program itself writes: the day file, its temporary
  // file and a kept unreadable copy.
  const std::set<std::string> old_days = {"2026-03-31.json", "2026-03-31.json.tmp",
                                          "2026-03-31.json.unreadable-20260331T100000Z", "2025-12-01.json"};
  // Whatever the program did not write stays, however its name sorts.
  const std::set<std::string> kept = {
      "2026-04-01.json", "2026-06-30.json", "notes.txt",           ".json",
      ".bashrc",         "0-notes.txt",     "1999-taxes.pdf",      "2026-03-30.json.json",
      "2026-3-30.json",  "2026-02-30.json", "2026-03-31.json.bak", "2026-03-31.json.unreadable-notes"};
  for (const auto& names : {old_days, kept})
    for (const auto& name : names) write_text(e_.history_dir / name, "[]");
  // Only regular files are deleted; a folder stays even though its name parses as a day before the
  // cutoff.
  fs::create_directory(e_.history_dir / "2020-01-01.json");  // a folder with an old name stays
  store::prune_history(e_.history_dir, noon);
  std::set<std::string> want = kept;
  want.insert("2020-01-01.json");
  EXPECT_EQ(names_in(e_.history_dir), want);
  // A folder that does not exist leaves nothing to list, and the call returns without failing.
  store::prune_history(dir_ / "missing", noon);  // nothing to list: nothing happens
}

TEST_F(DataFolder, TrimmingKeepsTodayAndDaysWaitingToBeWritten) {
  const std::int64_t now = utc_ms(2026, 3, 8, 12);
  // store::day creates an empty cache entry for each key, so three days are cached.
  for (const char* key : {"2026-03-06", "2026-03-07", "2026-03-08"}) store::day(e_, key);
  e_.dirty_days.insert("2026-03-06");
  // The day before today is clean and not today, so only it is dropped. The oldest day survives
  // because it is still dirty.
  store::trim_days(e_, now);
  EXPECT_EQ(e_.days.size(), 2u);
  EXPECT_TRUE(e_.days.contains("2026-03-06"));
  EXPECT_TRUE(e_.days.contains("2026-03-08"));
}

TEST_F(DataFolder, ClearingTheHistoryDeletesEveryDayFileAndTheCache) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  store::record_span(e_, span("a", t, t + 60'000), t + 60'000);
  // One day earlier (86'400'000 ms before t), so two day files exist before the clear.
  store::record_span(e_, span("b", t - 86'400'000, t - 86'340'000), t + 60'000);
  e_.dirty_days.insert("2026-03-08");
  // An open span that the clear must leave alone; it is ended below.
  e_.tracker.open = span("run", t + 120'000, t + 200'000);
  for (const char* name :
       {"2026-03-08.json.tmp", "2026-03-06.json.unreadable-20260306T080000Z", "notes.txt", ".bashrc"})
    write_text(e_.history_dir / name, "[]");
  fs::create_directory(e_.history_dir / "sub");
  write_text(e_.history_dir / "sub" / "2026-03-01.json", "[]");
  // Day files, temporary files and unreadable copies go, together with the cache and the pending
  // day keys. The subfolder's contents are not searched.
  store::clear_history(e_);
  // What the user keeps in the folder is not the program's to delete.
  EXPECT_EQ(names_in(e_.history_dir), (std::set<std::string>{"notes.txt", ".bashrc", "sub"}));
  EXPECT_TRUE(fs::exists(e_.history_dir / "sub" / "2026-03-01.json"));
  EXPECT_TRUE(e_.days.empty());
  EXPECT_TRUE(e_.dirty_days.empty());
  // Only day data is cleared; the open sessions built by the two filings are kept.
  EXPECT_EQ(e_.sessions.open.size(), 1u);  // sessions stay

  // The running span later starts a fresh file of its day.
  store::end_open_span(e_, false, t + 200'000);
  const auto back = support::read_spans(store::day_file(e_.history_dir, "2026-03-08"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1u);
  // The ended span becomes the sole record of its day, with nothing brought back from the cleared
  // file.
  EXPECT_EQ((*back)[0].id, "run");
}

// ---- a folder that is gone, blocked or holds garbage ---------------------

TEST_F(DataFolder, SavingIntoARemovedFolderKeepsEverythingMarkedUntilTheFolderIsBack) {
  // With the whole data folder gone, every write fails.
  fs::remove_all(e_.data_dir);
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  e_.outbox_dirty = true;
  const Span a = span("a", t, t + 60'000);
  store::record_span(e_, a, t + 60'000);
  // A failed write leaves its flag and its dirty day set, so the next save tries again.
  store::save(e_);
  EXPECT_TRUE(e_.state_dirty);
  EXPECT_TRUE(e_.outbox_dirty);
  EXPECT_EQ(e_.dirty_days, std::set<std::string>{"2026-03-08"});
  // save does not create folders; only prepare_folders and clear_history bring them back, as
  // below.
  EXPECT_FALSE(fs::exists(e_.data_dir));

  // The folder is back: the next save writes what waited, with no change.
  store::prepare_folders(dir_.path());
  store::save(e_);
  EXPECT_EQ(text_of(data("state.json")), store::write_state(e_.state()));
  EXPECT_EQ(text_of(data("outbox.json")), sessions_json(e_.outbox));
  EXPECT_EQ(support::read_spans(store::day_file(e_.history_dir, "2026-03-08")), std::vector<Span>{a});
  EXPECT_FALSE(e_.state_dirty || e_.outbox_dirty);
  EXPECT_TRUE(e_.dirty_days.empty());

  // Clearing the history brings the folders back too, and later saves write.
  fs::remove_all(e_.data_dir);
  // The data folder is removed once more, and clear_history makes the folders again, so the next
  // filing writes both state.json and the day file.
  store::clear_history(e_);
  store::record_span(e_, span("b", t + 120'000, t + 180'000), t + 180'000);
  EXPECT_TRUE(fs::exists(data("state.json")));
  EXPECT_EQ(support::read_spans(store::day_file(e_.history_dir, "2026-03-08"))->size(), 1u);
}

TEST_F(DataFolder, ADataFolderBlockedByAFileNeverStopsTheProgram) {
  // Permissions do not stop root; a regular file where a folder should be does.
  const fs::path blocker = dir_ / "blocker";
  write_text(blocker, "x");
  // A regular file stands in the place of a parent folder, so no folder below it can be created,
  // whatever the user's rights.
  const auto f = store::prepare_folders(blocker / "app");
  engine::Engine e(store::load_state(f.data_dir, now_ms()));
  // Loading from the unusable folder gives the default state and an empty outbox instead of
  // failing.
  e.outbox = store::load_outbox(f.data_dir, e.state(), now_ms());
  e.data_dir = f.data_dir;
  e.history_dir = f.history_dir;
  EXPECT_EQ(e.state(), State{});
  EXPECT_TRUE(e.outbox.empty());
  e.tracker.open = span("run", 1'000'000, 1'100'000);
  store::end_open_span(e, true, 2'000'000);
  store::prune_history(f.history_dir, 2'000'000);
  // The span stays cached in memory and its day stays dirty, so a later save could still write it.
  EXPECT_EQ(store::day(e, store::day_key(1'000'000)).size(), 1u);  // kept in memory
  EXPECT_TRUE(e.state_dirty);                                      // still waiting to be written
  EXPECT_EQ(e.dirty_days, std::set<std::string>{store::day_key(1'000'000)});
  // The file standing in the folder's place is never opened for writing or replaced.
  EXPECT_EQ(text_of(blocker), "x");
}

TEST_F(DataFolder, AGarbageDayFileCountsAsEmptyAndIsReplacedByTheNextFiling) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  const fs::path file = store::day_file(e_.history_dir, "2026-03-08");
  // Truncated JSON; reading the day must give no spans rather than fail.
  write_text(file, "[{\"id\": truncated");
  EXPECT_TRUE(store::day_spans(e_, "2026-03-08").empty());
  const Span a = span("a", t, t + 60'000);
  store::record_span(e_, a, t + 60'000);
  // The filing writes the day from the cache, which counted as empty, so the garbage is replaced
  // by just the new span.
  EXPECT_EQ(support::read_spans(file), std::vector<Span>{a});
}

TEST_F(DataFolder, ADayFileReplacedByAFolderIsAnEmptyDayAndFilingGoesOn) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  const fs::path file = store::day_file(e_.history_dir, "2026-03-08");
  // A folder sits in the day file's place; reading it gives an empty day, and writing to it fails.
  fs::create_directory(file);
  store::record_span(e_, span("a", t, t + 60'000), t + 60'000);
  EXPECT_EQ(store::day(e_, "2026-03-08").size(), 1u);
  // The folder is left in place; the span lives only in the cache, while state.json is still
  // written.
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_TRUE(fs::exists(data("state.json")));
}

TEST(StartUp, WithoutAnyDataFolderTheFirstSaveWritesTheState) {
  support::TempDir dir;
  const auto f = store::prepare_folders(dir / "app");
  EXPECT_TRUE(fs::is_directory(f.history_dir));
  engine::Engine e(store::load_state(f.data_dir, now_ms()));
  e.outbox = store::load_outbox(f.data_dir, e.state(), now_ms());
  e.data_dir = f.data_dir;
  e.history_dir = f.history_dir;
  // Ending a span when none is open still brings the default state to disk on first start.
  store::end_open_span(e, true, 1'773'000'000'000);
  store::prune_history(e.history_dir, 1'773'000'000'000);
  store::trim_days(e, 1'773'000'000'000);
  // The file holds the serialized default state, so a fresh start leaves a readable state.json
  // behind.
  EXPECT_EQ(text_of(f.data_dir / "state.json"), store::write_state(State{}));
  EXPECT_LE(e.days.size(), 1u);
}

TEST(StartUp, AStateThatCannotBeReadIsOverwrittenAtStart) {
  support::TempDir dir;
  const auto f = store::prepare_folders(dir.path());
  // The trailing text makes this state unreadable, so the engine starts from the default State.
  write_text(f.data_dir / "state.json", R"({"prefs":{"paused":true}} trailing)");
  engine::Engine e(store::load_state(f.data_dir, now_ms()));
  e.data_dir = f.data_dir;
  e.history_dir = f.history_dir;
  store::end_open_span(e, true, 1'773'000'000'000);
  // The first save at start writes the default over the unreadable file; the paused flag it held
  // is not carried over.
  EXPECT_EQ(text_of(f.data_dir / "state.json"), store::write_state(State{}));
}

}  // namespace
