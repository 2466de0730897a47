#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/platform.hpp"
#include "common/regular_file.hpp"
#include "text/unicode.hpp"

namespace agents {
namespace platform {

const char* const kHomeVariable = "HOME";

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

bool same_folder(const fs::path& a, const fs::path& b) { return a == b; }

bool is_real_directory(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileStamp> stat_file(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_mtim.tv_sec < 0 || st.st_size < 0) return std::nullopt;
  return FileStamp{static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000,
                   static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace platform

struct ReadFile::Owner {
  explicit Owner(int opened) : fd(opened) {}
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner() { ::close(fd); }
  const int fd;
};

// A fifo or device put where a log was expected cannot hold the scanner.
std::optional<ReadFile> ReadFile::open(const fs::path& path) {
  const int fd = common::open_regular_file(path);
  if (fd < 0) return std::nullopt;
  return ReadFile(std::make_unique<Owner>(fd));
}

ReadFile::ReadFile(std::unique_ptr<Owner> file) : file_(std::move(file)) {}
ReadFile::ReadFile(ReadFile&& other) noexcept = default;
ReadFile::~ReadFile() = default;

bool ReadFile::read_at(std::uint64_t offset, std::size_t size, char* out) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(file_->fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace agents
