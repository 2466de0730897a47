/*
 * Serves the platform layer on POSIX systems, where paths are native byte strings. Text
 * conversions therefore only reject a NUL or repair invalid UTF-8, and folder names compare byte
 * for byte. File facts come from stat and lstat. ReadFile::read_at reads by position with pread,
 * so reads neither use nor move the descriptor's file offset.
 */
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/platform.hpp"
#include "text/unicode.hpp"

namespace agents {
namespace platform {

const char* const kHomeVariable = "HOME";

// A variable set to the empty string counts as unset.
std::optional<fs::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

std::string path_text(const fs::path& path) { return unicode::valid_utf8(path.native()); }

std::optional<fs::path> path_from_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return fs::path(std::string(text));
}

bool is_absolute(const fs::path& path) { return path.is_absolute(); }

fs::path lexically_normal(const fs::path& path) { return path.lexically_normal(); }

// Comparison is by path components and is exact, so names that differ only in case are different
// folders.
bool same_folder(const fs::path& a, const fs::path& b) { return a == b; }

bool is_real_directory(const fs::path& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a folder is not a real folder.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileStamp> stat_file(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Times before 1970 and negative sizes yield no stamp.
  if (st.st_mtim.tv_sec < 0 || st.st_size < 0) return std::nullopt;
  // Milliseconds are seconds times 1000 plus whole milliseconds of the nanoseconds: 12 s and
  // 345'678'901 ns give 12345.
  return FileStamp{static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000,
                   static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace platform

bool ReadFile::read_at(std::uint64_t offset, std::size_t size, char* out) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(static_cast<int>(file_.get()), out + done, size - done, static_cast<off_t>(offset + done));
    // A read interrupted by a signal is retried; 0 bytes means end of file, so a range running
    // past the end fails as a whole.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace agents
