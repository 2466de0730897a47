// Builds folder trees in a temporary home for the scanner's tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace agents_test {

namespace fs = std::filesystem;

// A fixed "now" (2027-01-15T08:00:00Z) and minutes before it.
inline constexpr std::int64_t kNow = 1'800'000'000'000;
inline constexpr std::int64_t minutes(std::int64_t m) { return m * 60'000; }

using support::TempDir;

// Sets the modification time of a file, folder or link itself.
inline void set_mtime(const fs::path& p, std::int64_t ms) {
#ifdef _WIN32
  // 100 ns ticks since 1601, as the scanner reads them back; folders need the
  // backup flag to be opened at all.
  const auto ticks = static_cast<std::uint64_t>(ms * 10'000 + 116'444'736'000'000'000);
  const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  HANDLE h = ::CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << p;
  const bool set = ::SetFileTime(h, nullptr, &time, &time);
  ::CloseHandle(h);
  ASSERT_TRUE(set) << p;
#else
  timespec times[2];
  times[0].tv_sec = ms / 1000;
  times[0].tv_nsec = (ms % 1000) * 1'000'000;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
#endif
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
