// Files the program cannot read: it starts with defaults, an empty day or an
// empty outbox, and its next save replaces the file; the bytes are kept
// beside it first, a few copies at most.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>

#include "engine/core/store_days.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/store_filing.hpp"
#include "store/state_json.hpp"
#include "store/unreadable.hpp"
#include "store_files/data_folder.hpp"
#include "support/spans.hpp"

#ifndef _WIN32
#include "support/pipes.hpp"
#endif

namespace {

namespace fs = std::filesystem;
using support::span;
using support::utc_ms;
using namespace store_files_test;

TEST(KeptCopies, NamedAfterTheFileAndTheTimeInUtc) {
  EXPECT_EQ(store::unreadable_copy_name("state.json", utc_ms(2026, 12, 17, 15, 30) + 999),
            "state.json.unreadable-20261217T153000Z");
  EXPECT_EQ(store::unreadable_copy_name("2026-03-08.json", utc_ms(2026, 3, 7, 23, 59, 59)),
            "2026-03-08.json.unreadable-20260307T235959Z");
  struct Case {
    const char* name;
    std::optional<std::string_view> of;
  };
  const Case cases[] = {
      {"state.json.unreadable-20261217T153000Z", "state.json"},
      {"state.json.unreadable-20261217T153000Z-2", "state.json"},
      {"2026-03-08.json.unreadable-20260307T235959Z", "2026-03-08.json"},
      {"state.json.unreadable-20261217T153000Z-1", std::nullopt},
      {"state.json.unreadable-20261217T153000Z-10", std::nullopt},
      {"state.json.unreadable-20261217T153000", std::nullopt},
      {"state.json.unreadable-notes", std::nullopt},
      {"state.json.unreadable-20261217T153000Z.txt", std::nullopt},
      {".unreadable-20261217T153000Z", std::nullopt},
      {"state.json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(store::unreadable_copy_of(c.name), c.of) << c.name;
}

// One case for each file the program reads: how a start (or a look-up of a
// day) reads it, and what then writes it anew, giving the new content.
struct FileCase {
  const char* what;
  std::function<fs::path(const engine::Engine&)> file;
  std::function<void(engine::Engine&, std::int64_t now)> read;
  std::function<std::string(engine::Engine&)> replace;
};

class UnreadableFile : public DataFolder {
 protected:
  const std::int64_t day_ = utc_ms(2026, 3, 8, 9);
  const std::vector<FileCase> files = {
      {"state.json", [](const engine::Engine& e) { return e.data_dir / "state.json"; },
       [](engine::Engine& e, std::int64_t now) { static_cast<State&>(e) = store::load_state(e.data_dir, now); },
       [](engine::Engine& e) {
         e.state_dirty = true;
         store::save(e);
         return store::write_state(e.state());
       }},
      {"outbox.json", [](const engine::Engine& e) { return e.data_dir / "outbox.json"; },
       [](engine::Engine& e, std::int64_t now) { e.outbox = store::load_outbox(e.data_dir, e.state(), now); },
       [](engine::Engine& e) {
         e.outbox = {support::session("new")};
         e.outbox_dirty = true;
         store::save(e);
         return sessions_json(e.outbox);
       }},
      {"a day file", [](const engine::Engine& e) { return store::day_file(e.history_dir, "2026-03-08"); },
       [](engine::Engine& e, std::int64_t now) {
         e.ports.now = [now] { return now; };
         e.days.clear();  // as at a start: the day is read from its file
         (void)store::day(e, "2026-03-08");
       },
       [this](engine::Engine& e) {
         const Span filed = span("filed", day_ + 3'600'000, day_ + 3'660'000);
         store::record_span(e, filed, filed.endedAt);
         return spans_json({filed});
       }},
  };
};

TEST_F(UnreadableFile, ItsBytesAreKeptBeforeTheNextSaveReplacesIt) {
  const std::int64_t now = utc_ms(2026, 12, 17, 15, 30);
  State state;
  state.prefs.paused = true;
  state.prefs.privateApps = {"banking.exe"};
  std::string wrong_type = store::write_state(state);
  wrong_type.replace(wrong_type.find("\"beta\":false"), 12, "\"beta\":\"no\"");
  const std::string outbox = sessions_json({support::session("a"), support::session("b")});
  const std::string day = spans_json({span("a", day_, day_ + 60'000), span("b", day_ + 120'000, day_ + 180'000)});
  const std::string broken[] = {wrong_type, outbox.substr(0, outbox.size() - 20), day.substr(0, day.size() - 20)};

  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileCase& f = files[i];
    const fs::path file = f.file(e_);
    write_text(file, broken[i]);
    f.read(e_, now);
    const std::string copy = file.filename().string() + ".unreadable-20261217T153000Z";
    EXPECT_EQ(copies_of(file), (std::map<std::string, std::string>{{copy, broken[i]}})) << f.what;

    const std::string written = f.replace(e_);
    EXPECT_EQ(text_of(file), written) << f.what;
    EXPECT_EQ(text_of(file.parent_path() / copy), broken[i]) << f.what;
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::lstat((file.parent_path() / copy).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << f.what;
#endif
  }
}

TEST_F(UnreadableFile, AFewCopiesAtMostTheOldestGoFirst) {
  const std::int64_t t0 = utc_ms(2026, 12, 17, 15, 30);
  for (const auto& f : files) {
    const fs::path file = f.file(e_);
    // Something of the user's own that merely looks alike is not a copy.
    const fs::path lookalike = file.parent_path() / (file.filename().string() + ".unreadable-notes");
    write_text(lookalike, "notes");
    // Broken five times, the last two within one second.
    const std::int64_t times[] = {t0, t0 + 60'000, t0 + 120'000, t0 + 180'000, t0 + 180'500};
    for (int i = 0; i < 5; ++i) {
      write_text(file, "[{\"broken\": " + std::to_string(i));
      f.read(e_, times[i]);
    }
    const std::string base = file.filename().string() + ".unreadable-20261217T15";
    EXPECT_EQ(copies_of(file), (std::map<std::string, std::string>{{base + "3200Z", "[{\"broken\": 2"},
                                                                   {base + "3300Z", "[{\"broken\": 3"},
                                                                   {base + "3300Z-2", "[{\"broken\": 4"}}))
        << f.what;
    EXPECT_EQ(text_of(lookalike), "notes");

    // The same bytes read again (a day that stays broken is read at every
    // start) make no further copy.
    f.read(e_, t0 + 240'000);
    EXPECT_EQ(copies_of(file).size(), 3u) << f.what;
    EXPECT_FALSE(fs::exists(file.parent_path() / (file.filename().string() + ".unreadable-20261217T153400Z")));
  }
}

TEST_F(UnreadableFile, WhatCouldBeReadOrWasNotThereIsNotCopied) {
  const std::int64_t now = utc_ms(2026, 12, 17, 15, 30);
  State state;
  state.prefs.paused = true;
  struct Case {
    const char* what;
    std::size_t file;  // index into files
    std::optional<std::string> content;
  };
  const Case cases[] = {
      {"a missing state", 0, std::nullopt},
      {"a stored state", 0, store::write_state(state)},
      {"an empty state file", 0, ""},
      {"a missing outbox", 1, std::nullopt},
      {"an outbox of sessions", 1, sessions_json({support::session("a")})},
      {"an outbox in the older form, a list of spans", 1, spans_json({span("a", day_, day_ + 60'000)})},
      {"a missing day", 2, std::nullopt},
      {"a day file", 2, spans_json({span("a", day_, day_ + 60'000)})},
  };
  for (const auto& c : cases) {
    const fs::path file = files[c.file].file(e_);
    fs::remove(file);
    if (c.content) write_text(file, *c.content);
    files[c.file].read(e_, now);
    EXPECT_TRUE(copies_of(file).empty()) << c.what;
  }
  // A folder where the file should be cannot be replaced by a save either.
  fs::remove(data("state.json"));
  fs::create_directory(data("state.json"));
  EXPECT_EQ(store::load_state(e_.data_dir, now), State{});
  EXPECT_TRUE(copies_of(data("state.json")).empty());
}

// Whatever stands at a file's name and is no regular file: a pipe nobody
// writes to, a device, a folder, a link to anything. It reads as absent at
// once (a pipe would hold the reader for good, and with it the engine lock; a
// link leads to someone else's file, perhaps a large one), there are no bytes
// to keep, and the next save puts the file in its place, never into what a
// link leads to; a folder, which is not the program's to delete, only once it
// is gone.
TEST_F(UnreadableFile, WhatIsNoRegularFileReadsAsAbsentWithoutWaiting) {
  using namespace std::chrono_literals;
  const std::int64_t now = utc_ms(2026, 12, 17, 15, 30);
  const fs::path pipe_elsewhere = dir_ / "pipe";
#ifndef _WIN32
  const fs::path users_file = dir_ / "notes.txt";
  const std::string users_text = "the user's own text";
  // Sparse: it takes no room on the disk, and would take all of this in memory
  // and in a copy kept if it were read.
  const fs::path large_file = dir_ / "large.iso";
  constexpr std::uintmax_t kLargeBytes = std::uintmax_t{1} << 30;
#endif
  struct Kind {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool replaced;  // by the next save; else once it is gone
  };
  const Kind kinds[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
#ifndef _WIN32
      {"a pipe", [](const fs::path& p) { support::make_pipe(p); }, true},
      {"a link to a pipe", [&](const fs::path& p) { fs::create_symlink(pipe_elsewhere, p); }, true},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, true},
      {"a link to a regular file", [&](const fs::path& p) { fs::create_symlink(users_file, p); }, true},
      {"a link to a large file", [&](const fs::path& p) { fs::create_symlink(large_file, p); }, true},
#endif
  };
#ifndef _WIN32
  support::make_pipe(pipe_elsewhere);
  write_text(users_file, users_text);
  write_text(large_file, "");
  fs::resize_file(large_file, kLargeBytes);
#endif
  for (const auto& kind : kinds) {
    for (const auto& f : files) {
      const fs::path file = f.file(e_);
      const std::string what = std::string(f.what) + " is " + kind.what;
      fs::remove(file);  // a save of another file's case writes the state
      kind.make(file);
      const auto read = [&] {
        EXPECT_FALSE(store::read_file(file)) << what;
        f.read(e_, now);
      };
#ifdef _WIN32
      read();
#else
      EXPECT_TRUE(support::returns_within(30s, {file, pipe_elsewhere}, read)) << what;
#endif
      EXPECT_TRUE(copies_of(file).empty()) << what;

      const std::string written = f.replace(e_);
      if (!kind.replaced) {
        EXPECT_TRUE(fs::is_directory(file)) << what;
        fs::remove(file);
        store::save(e_);  // the file still waits to be written
      }
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << what;
      EXPECT_EQ(text_of(file), written) << what;
    }
  }
#ifndef _WIN32
  EXPECT_TRUE(fs::is_fifo(pipe_elsewhere));
  EXPECT_EQ(text_of(users_file), users_text);
  EXPECT_EQ(fs::file_size(large_file), kLargeBytes);
#endif
}

}  // namespace
