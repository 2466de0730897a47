// Builds folder trees in a temporary home for the scanner's tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace agents_test {

namespace fs = std::filesystem;

// A fixed "now" (2027-01-15T08:00:00Z) and minutes before it.
inline constexpr std::int64_t kNow = 1'800'000'000'000;
inline constexpr std::int64_t minutes(std::int64_t m) { return m * 60'000; }

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "agents-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets the modification time of a file, folder or link itself.
inline void set_mtime(const fs::path& p, std::int64_t ms) {
  timespec times[2];
  times[0].tv_sec = ms / 1000;
  times[0].tv_nsec = (ms % 1000) * 1'000'000;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

inline void write_file(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << p;
}

inline void write_file(const fs::path& p, std::string_view content, std::int64_t mtime_ms) {
  write_file(p, content);
  set_mtime(p, mtime_ms);
}

// JSON Lines: each line followed by "\n".
inline std::string jsonl(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (const auto l : lines) {
    out.append(l);
    out.push_back('\n');
  }
  return out;
}

}  // namespace agents_test
