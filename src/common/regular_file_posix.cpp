#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/regular_file.hpp"

namespace common {

void OpenFile::close() {
  if (*this) ::close(static_cast<int>(release()));
}

OpenFile open_regular_file(const std::filesystem::path& path, LinkAtName link) {
  const bool follow = link == LinkAtName::follow;
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0 || !S_ISREG(st.st_mode)) return {};
  // Where links are refused, one swapped in after the look fails the open
  // itself (ELOOP).
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  int fd;
  do fd = ::open(path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  OpenFile file(fd);
  if (!file || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return file;
}

}  // namespace common
