// Links and other entries someone put into the data folder: a save never
// writes through them, pruning and clearing the history never delete through
// them. A history folder or a data folder that is itself a link is another
// matter: the user keeps the history on another disk or in a synced folder.
// The program's own files are read, written, listed, pruned, capped and
// cleared where such a link leads; the link stays, and so does whatever else
// the user keeps there. (Windows links are tried in
// cross/tests/store_platform_test.cpp.)
#ifndef _WIN32
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string_view>

#include "engine/core/store_days.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/store_filing.hpp"
#include "store/state_json.hpp"
#include "store_files/data_folder.hpp"
#include "support/spans.hpp"

namespace {

namespace fs = std::filesystem;
using support::span;
using support::utc_ms;
using namespace store_files_test;

bool regular_file(const fs::path& p) { return fs::is_regular_file(fs::symlink_status(p)); }

TEST_F(DataFolder, ASaveNeverWritesThroughWhatStandsAtATemporaryName) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  const fs::path victim = dir_ / "victim.txt";
  const fs::path nowhere = dir_ / "made-through-a-link";
  const std::string users_text = "the user's own text";
  int pipe_reader = -1;
  struct Plant {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Plant plants[] = {
      {"a link to another file", [&](const fs::path& p) { fs::create_symlink(victim, p); }},
      {"a link to a file that does not exist", [&](const fs::path& p) { fs::create_symlink(nowhere, p); }},
      {"a second name of another file", [&](const fs::path& p) { fs::create_hard_link(victim, p); }},
      {"a pipe",
       [&](const fs::path& p) {
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         // A reader, so that a write through the pipe would not block.
         pipe_reader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
       }},
  };
  for (const auto& plant : plants) {
    write_text(victim, users_text);
    const fs::path state = data("state.json"), outbox = data("outbox.json");
    const fs::path day = store::day_file(e_.history_dir, "2026-03-08");
    for (fs::path tmp : {state, outbox, day}) plant.make(tmp += ".tmp");

    e_.outbox = {support::session("s1")};
    e_.outbox_dirty = true;
    store::record_span(e_, span("a", t, t + 60'000), t + 60'000);

    EXPECT_EQ(text_of(victim), users_text) << plant.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << plant.what;
    EXPECT_TRUE(regular_file(state) && regular_file(outbox) && regular_file(day)) << plant.what;
    EXPECT_EQ(text_of(state), store::write_state(e_.state())) << plant.what;
    EXPECT_EQ(text_of(outbox), sessions_json(e_.outbox)) << plant.what;
    EXPECT_EQ(text_of(day), spans_json(store::day(e_, "2026-03-08"))) << plant.what;
    for (fs::path tmp : {state, outbox, day}) EXPECT_FALSE(fs::exists(fs::symlink_status(tmp += ".tmp"))) << plant.what;

    if (pipe_reader >= 0) ::close(pipe_reader);
    pipe_reader = -1;
    for (const auto& file : {state, outbox, day}) fs::remove(file);
  }
}

// The history folder holding the program's own files, others' files and links.
class PlantedHistory : public DataFolder {
 protected:
  PlantedHistory() {
    fs::create_directory(elsewhere_);
    for (const char* name : {"2020-01-01.json", ".bashrc", "0-notes.txt", "1999-taxes.pdf", "2026-03-08.json"})
      write_text(elsewhere_ / name, "[]");
    write_text(victim_, "[]");
  }
  const std::int64_t noon_ = utc_ms(2026, 6, 30, 10);  // the cutoff is 2026-04-01
  const fs::path elsewhere_ = dir_ / "elsewhere";
  const fs::path victim_ = dir_ / "victim.json";
  const std::set<std::string> elsewhere_names_ = {"2020-01-01.json", ".bashrc", "0-notes.txt", "1999-taxes.pdf",
                                                  "2026-03-08.json"};
};

TEST_F(PlantedHistory, PruningDeletesNothingThroughALinkInTheHistory) {
  // Links that stand among the day files, named like old ones.
  fs::create_symlink(victim_, e_.history_dir / "2020-01-02.json");
  fs::create_directory_symlink(elsewhere_, e_.history_dir / "2020-01-03.json");
  write_text(e_.history_dir / "2020-01-04.json", "[]");
  store::prune_history(e_.history_dir, noon_);
  EXPECT_EQ(names_in(e_.history_dir), (std::set<std::string>{"2020-01-02.json", "2020-01-03.json"}));
  EXPECT_TRUE(fs::exists(victim_));
  EXPECT_EQ(names_in(elsewhere_), elsewhere_names_);
}

TEST_F(PlantedHistory, ClearingTheHistoryLeavesLinksInItAndWhatTheyName) {
  fs::create_symlink(victim_, e_.history_dir / "2026-03-07.json");
  fs::create_directory_symlink(elsewhere_, e_.history_dir / "linked");
  write_text(e_.history_dir / "2026-03-08.json", "[]");
  store::clear_history(e_);
  EXPECT_EQ(names_in(e_.history_dir), (std::set<std::string>{"2026-03-07.json", "linked"}));
  EXPECT_TRUE(fs::exists(victim_));
  EXPECT_EQ(names_in(elsewhere_), elsewhere_names_);
}

// The parameter names the folder that is a link: "history" or "data".
class LinkedFolder : public ::testing::TestWithParam<std::string_view> {
 protected:
  LinkedFolder() : tz_("Europe/Berlin") {
    fs::create_directories(app_ / "data");
    fs::create_directory(elsewhere_);
    if (!history_linked()) fs::remove(app_ / "data");
    fs::create_directory_symlink(elsewhere_, link());
    const auto f = store::prepare_folders(app_);
    e_.data_dir = f.data_dir;
    e_.history_dir = f.history_dir;
    write_text(victim_, "[]");
  }
  bool history_linked() const { return GetParam() == "history"; }
  fs::path link() const { return history_linked() ? app_ / "data" / "history" : app_ / "data"; }
  // Where the files really are.
  fs::path data() const { return history_linked() ? app_ / "data" : elsewhere_; }
  fs::path history() const { return history_linked() ? elsewhere_ : elsewhere_ / "history"; }

  support::TempDir dir_;
  support::ScopedTimeZone tz_;
  const fs::path app_ = dir_ / "app";
  const fs::path elsewhere_ = dir_ / "other-disk";
  const fs::path victim_ = dir_ / "victim.json";
  engine::Engine e_;
};

INSTANTIATE_TEST_SUITE_P(Link, LinkedFolder, ::testing::Values("history", "data"));

TEST_P(LinkedFolder, PruningDeletesTheOldDayFilesWhereTheLinkLeads) {
  const std::int64_t noon = utc_ms(2026, 6, 30, 10);  // the cutoff is 2026-04-01
  const std::set<std::string> old_days = {"2026-03-31.json", "2026-03-31.json.tmp",
                                          "2026-03-31.json.unreadable-20260331T100000Z", "2025-12-01.json"};
  std::set<std::string> kept = {"2026-04-01.json", "notes.txt", "1999-taxes.pdf", ".bashrc"};
  for (const auto& names : {old_days, kept})
    for (const auto& name : names) write_text(history() / name, "[]");
  // A link in the folder, named like an old day, and a folder so named.
  fs::create_symlink(victim_, history() / "2020-01-02.json");
  fs::create_directory(history() / "2020-01-03.json");
  kept.insert({"2020-01-02.json", "2020-01-03.json"});

  store::prune_history(e_.history_dir, noon);
  EXPECT_EQ(names_in(history()), kept);
  EXPECT_EQ(text_of(victim_), "[]");
  EXPECT_TRUE(fs::is_symlink(link()));
}

TEST_P(LinkedFolder, AFileThatStaysUnreadableKeepsAFewCopiesAtMost) {
  const std::int64_t t0 = utc_ms(2026, 12, 17, 15, 30);
  struct File {
    fs::path path;
    std::function<void(std::int64_t now)> read;
  };
  const File files[] = {
      {data() / "state.json", [&](std::int64_t now) { (void)store::load_state(e_.data_dir, now); }},
      {history() / "2026-03-08.json",
       [&](std::int64_t now) {
         e_.ports.now = [now] { return now; };
         e_.days.clear();  // as at a start
         (void)store::day(e_, "2026-03-08");
       }},
  };
  for (const auto& f : files) {
    // Five starts, each finding other broken bytes, then one finding the last again.
    for (int i = 0; i < 5; ++i) {
      write_text(f.path, "[{\"broken\": " + std::to_string(i));
      f.read(t0 + i * 60'000);
    }
    f.read(t0 + 5 * 60'000);
    const std::string base = f.path.filename().string() + ".unreadable-20261217T15";
    EXPECT_EQ(copies_of(f.path), (std::map<std::string, std::string>{{base + "3200Z", "[{\"broken\": 2"},
                                                                     {base + "3300Z", "[{\"broken\": 3"},
                                                                     {base + "3400Z", "[{\"broken\": 4"}}))
        << f.path;
  }
  EXPECT_TRUE(fs::is_symlink(link()));
}

TEST_P(LinkedFolder, ClearingDeletesTheDayFilesWhereTheLinkLeadsAndKeepsTheLink) {
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  const Span before = span("before", t - 86'400'000, t - 86'340'000);
  write_text(history() / "2026-03-07.json", spans_json({before}));
  EXPECT_EQ(store::day(e_, "2026-03-07"), std::vector<Span>{before});
  store::record_span(e_, span("a", t, t + 60'000), t + 60'000);
  EXPECT_EQ(text_of(history() / "2026-03-08.json"), spans_json(store::day(e_, "2026-03-08")));
  for (const char* name :
       {"2026-03-08.json.tmp", "2026-03-06.json.unreadable-20260306T080000Z", "notes.txt", ".bashrc"})
    write_text(history() / name, "[]");
  fs::create_symlink(victim_, history() / "2026-03-05.json");
  fs::create_directory(history() / "sub");
  write_text(history() / "sub" / "2026-03-01.json", "[]");

  store::clear_history(e_);
  EXPECT_EQ(names_in(history()), (std::set<std::string>{"notes.txt", ".bashrc", "2026-03-05.json", "sub"}));
  EXPECT_EQ(text_of(victim_), "[]");
  EXPECT_EQ(text_of(history() / "sub" / "2026-03-01.json"), "[]");
  EXPECT_TRUE(fs::is_symlink(link()));
  EXPECT_TRUE(e_.days.empty());

  // The history goes on where the link leads.
  const Span b = span("b", t + 120'000, t + 180'000);
  store::record_span(e_, b, t + 180'000);
  EXPECT_EQ(text_of(history() / "2026-03-08.json"), spans_json({b}));
  EXPECT_TRUE(fs::is_symlink(link()));
}

}  // namespace
#endif
