#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>
#include <system_error>

#include "store/platform.hpp"

namespace store::platform {

namespace fs = std::filesystem;

std::FILE* open_for_reading(const fs::path& path) { return std::fopen(path.c_str(), "rb"); }

bool write_whole_file(const fs::path& path, std::string_view bytes) {
  // A signal arriving while a slow disk or a network folder blocks the write
  // interrupts it; that must not cost the save, so the rest is written again.
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool written = true;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else
      written = n < 0 && errno == EINTR;
  }
  // Not retried on failure: the descriptor is released even then.
  const bool closed = ::close(fd) == 0;
  return written && closed;
}

bool replace_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

std::string name_text(const fs::path& name) { return name.native(); }

// The C library's rules (TZ), which hold each year's own.
std::optional<LocalTime> local_time_at(std::int64_t t) {
  if (t < std::numeric_limits<std::time_t>::min() || t > std::numeric_limits<std::time_t>::max()) return std::nullopt;
  const auto time = static_cast<std::time_t>(t);
  std::tm tm{};
  if (localtime_r(&time, &tm) == nullptr) return std::nullopt;
  return LocalTime{std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<std::int64_t> local_midnight_guess(std::int64_t year, int month, int day) {
  if (year - 1900 < std::numeric_limits<int>::min() || year - 1900 > std::numeric_limits<int>::max())
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  const std::time_t guess = std::mktime(&tm);
  if (guess == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(guess);
}

}  // namespace store::platform
