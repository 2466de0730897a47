// A data folder on a disk that runs full: a small tmpfs of our own, mounted
// in a mount namespace of the test's own so it vanishes with the process even
// when a test dies. Needs root (or mount rights); skipped where it cannot
// mount.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "common/clock.hpp"
#include "engine/actions/dispatcher.hpp"
#include "engine/core/store_days.hpp"
#include "engine/core/store_files.hpp"
#include "engine/core/store_filing.hpp"
#include "engine/core/tick.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"
#include "support/day_files.hpp"
#include "support/engine.hpp"
#include "support/fake_host.hpp"
#include "support/needs.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

namespace fs = std::filesystem;
using support::span;

constexpr std::int64_t kT0 = 1'773'000'000'000;  // 2026-03-08T19:20:00Z
constexpr const char* kDay = "2026-03-08";
constexpr std::size_t kDiskBytes = 64 * 1024;
// Left free on a nearly full disk, so a write gets this far before it fails:
// the partial temporary file that a failed write must not leave behind.
constexpr std::size_t kLeftFree = 8 * 1024;

std::vector<std::string> temporary_files(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with(".tmp")) out.push_back(entry.path().string());
  }
  return out;
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::unshare(CLONE_NEWNS) == 0) (void)::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    disk_ = dir_ / "disk";
    fs::create_directory(disk_);
    const std::string options = "size=" + std::to_string(kDiskBytes);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
      VEMLO_NEEDS("a small tmpfs mounted in a mount namespace of its own: " << std::strerror(errno));
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  // Fills the disk, all but `left_free` bytes.
  void fill(std::size_t left_free = 0) {
    const fs::path reserve = disk_ / "reserve";
    if (left_free > 0) {
      ASSERT_TRUE(write_all(reserve, left_free));
    }
    ASSERT_FALSE(write_all(disk_ / "filler", kDiskBytes)) << "the disk did not run full";
    fs::remove(reserve);
  }
  void free_space() { fs::remove(disk_ / "filler"); }

  // Writes `size` zero bytes; false when the disk ran full first.
  static bool write_all(const fs::path& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 0);
    bool ok = true;
    for (std::size_t done = 0; ok && done < size;) {
      const ssize_t n = ::write(fd, block.data(), std::min(block.size(), size - done));
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
  }

  support::TempDir dir_;
  fs::path disk_;
  bool mounted_ = false;
};

TEST_F(FullDisk, AWriteThatRunsOutOfSpaceLeavesTheOldFileAndNothingElse) {
  const auto f = store::prepare_folders(disk_ / "app");
  const fs::path target = f.data_dir / "state.json";
  ASSERT_TRUE(store::write_json_file(target, "{\"old\":1}"));
  fill(kLeftFree);
  const std::string big = "[\"" + std::string(4 * kLeftFree, 'x') + "\"]";
  EXPECT_FALSE(store::write_json_file(target, big));
  EXPECT_EQ(store::read_file(target), "{\"old\":1}");
  EXPECT_TRUE(temporary_files(disk_).empty());
  // Nothing holds the space the failed write took, so a small write fits.
  EXPECT_TRUE(store::write_json_file(target, std::string(kLeftFree / 2, ' ') + "{}"));
  free_space();
  EXPECT_TRUE(store::write_json_file(target, big));
  EXPECT_EQ(store::read_file(target), big);
}

TEST_F(FullDisk, WhatCouldNotBeSavedIsSavedOnceSpaceIsBackWithoutAnotherChange) {
  support::ScopedTimeZone tz("UTC");
  engine::Engine e = support::engine_in(disk_ / "app");
  e.tracker.open = span("run", kT0, kT0 + 60'000);
  e.state_dirty = true;
  store::save(e);
  ASSERT_TRUE(store::read_file(e.data_dir / "state.json"));

  fill();
  // The running span grows, and a finished one is filed (which saves).
  e.tracker.open->endedAt = kT0 + 120'000;
  e.state_dirty = true;
  const Span done = span("done", kT0 - 600'000, kT0 - 60'000);
  store::record_span(e, done, kT0 + 120'000);
  store::save(e);
  EXPECT_TRUE(temporary_files(disk_).empty());
  EXPECT_EQ(store::load_state(e.data_dir, now_ms()).tracker.open->endedAt, kT0 + 60'000);  // the old file, whole
  EXPECT_FALSE(support::read_spans(store::day_file(e.history_dir, kDay)));
  EXPECT_TRUE(e.state_dirty);
  EXPECT_TRUE(e.dirty_days.contains(kDay));

  free_space();
  store::save(e);
  EXPECT_EQ(store::load_state(e.data_dir, now_ms()), e.state());
  EXPECT_EQ(support::read_spans(store::day_file(e.history_dir, kDay)), std::vector<Span>{done});
  EXPECT_FALSE(e.state_dirty);
  EXPECT_FALSE(e.outbox_dirty);
  EXPECT_TRUE(e.dirty_days.empty());
  EXPECT_TRUE(temporary_files(disk_).empty());
}

// The whole road: samples once a second, the disk runs full, the user pauses
// (the span ends and is filed while nothing can be written), space comes
// back, and only the paused tick's periodic save runs after that.
TEST_F(FullDisk, ARunningSpanSurvivesAFullDiskAndReachesItsDayFileWhilePaused) {
  support::ScopedTimeZone tz("UTC");
  auto clock = std::make_shared<std::atomic<std::int64_t>>(kT0);
  engine::Engine record = support::engine_in(disk_ / "app");
  record.ports.now = [clock] { return clock->load(); };
  const fs::path data_dir = record.data_dir;
  const fs::path history_dir = record.history_dir;
  engine::Shared shared(std::move(record), std::make_shared<fake::Host>());
  observe::Observation editing;
  editing.exe = "code.exe";
  editing.app = "code";
  editing.title = "main.cpp";
  editing.can_read_titles = true;
  const auto run = [&](const observe::Observation& o, std::int64_t from, std::int64_t to) {
    for (std::int64_t t = from; t <= to; t += 1000) {
      clock->store(t);
      engine::tick(shared, o, t);
    }
  };

  run(editing, kT0, kT0 + 60'000);
  const auto before = store::load_state(data_dir, now_ms()).tracker.open;
  ASSERT_TRUE(before);

  fill();
  run(editing, kT0 + 61'000, kT0 + 120'000);
  EXPECT_EQ(store::load_state(data_dir, now_ms()).tracker.open, before);  // nothing newer could be written
  clock->store(kT0 + 120'000);
  engine::act(shared, Action{Action::SetPaused{true}});
  EXPECT_TRUE(temporary_files(disk_).empty());
  EXPECT_FALSE(support::read_spans(store::day_file(history_dir, kDay)));

  free_space();
  run(editing, kT0 + 121'000, kT0 + 140'000);
  const State stored = store::load_state(data_dir, now_ms());
  EXPECT_TRUE(stored.prefs.paused);
  EXPECT_FALSE(stored.tracker.open);
  const auto day = support::read_spans(store::day_file(history_dir, kDay));
  ASSERT_TRUE(day);
  ASSERT_EQ(day->size(), 1u);
  EXPECT_EQ((*day)[0].startedAt, before->startedAt);
  EXPECT_GE((*day)[0].endedAt, kT0 + 119'000);
  EXPECT_TRUE(temporary_files(disk_).empty());
}

}  // namespace
