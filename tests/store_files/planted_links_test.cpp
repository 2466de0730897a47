// Links and other entries someone put into the data folder: a save never
// writes through them, pruning and clearing the history never delete through
// them. (Windows links are tried in cross/tests/store_platform_test.cpp.)
#ifndef _WIN32
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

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

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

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
      {"a pipe", [&](const fs::path& p) {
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

TEST_F(PlantedHistory, PruningDeletesNothingThroughALink) {
  // Links that stand among the day files, named like old ones.
  fs::create_symlink(victim_, e_.history_dir / "2020-01-02.json");
  fs::create_directory_symlink(elsewhere_, e_.history_dir / "2020-01-03.json");
  write_text(e_.history_dir / "2020-01-04.json", "[]");
  store::prune_history(e_.history_dir, noon_);
  EXPECT_EQ(names_in(e_.history_dir), (std::set<std::string>{"2020-01-02.json", "2020-01-03.json"}));
  EXPECT_TRUE(fs::exists(victim_));
  EXPECT_EQ(names_in(elsewhere_), elsewhere_names_);

  // The history folder itself a link to another folder.
  fs::remove_all(e_.history_dir);
  fs::create_directory_symlink(elsewhere_, e_.history_dir);
  store::prune_history(e_.history_dir, noon_);
  EXPECT_EQ(names_in(elsewhere_), elsewhere_names_);
}

TEST_F(PlantedHistory, ClearingAHistoryThatIsALinkDeletesNothingOfWhereItLeads) {
  fs::remove_all(e_.history_dir);
  fs::create_directory_symlink(elsewhere_, e_.history_dir);
  const std::int64_t t = utc_ms(2026, 3, 8, 9);
  store::day(e_, "2026-03-08");
  store::clear_history(e_);
  EXPECT_EQ(names_in(elsewhere_), elsewhere_names_);
  // The link went; the program has a history folder of its own again.
  EXPECT_FALSE(fs::is_symlink(e_.history_dir));
  EXPECT_TRUE(fs::is_directory(e_.history_dir));
  EXPECT_TRUE(e_.days.empty());
  store::record_span(e_, span("a", t, t + 60'000), t + 60'000);
  EXPECT_EQ(names_in(e_.history_dir), std::set<std::string>{"2026-03-08.json"});
  EXPECT_EQ(text_of(elsewhere_ / "2026-03-08.json"), "[]");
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

}  // namespace
#endif
