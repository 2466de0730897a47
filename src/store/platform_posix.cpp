#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>
#include <span>
#include <system_error>

#include "common/regular_file.hpp"
#include "common/write_all.hpp"
#include "store/platform.hpp"

namespace store::platform {

namespace fs = std::filesystem;

namespace {

// Titles and addresses are for the user alone: what the store creates is
// open to its owner only, whatever the umask lets through otherwise.
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kGroupAndOther = 0077;

void close_to_others(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & kGroupAndOther) == 0) return;
  (void)::fchmod(fd, st.st_mode & 07777 & ~kGroupAndOther);
}

// Opens an entry of the folder `dir` without following a link, and only when
// it is a regular file or a folder: opening anything else (a device, a pipe)
// could have effects of its own.
int open_entry(int dir, const char* name) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return -1;
  return ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Closes the open folder `fd` to others, then its entries `depth` levels
// down. Takes over `fd`.
void restrict_tree(int fd, int depth) {
  close_to_others(fd);
  if (depth <= 0) {
    ::close(fd);
    return;
  }
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const int child = open_entry(::dirfd(listing), entry->d_name);
    if (child < 0) continue;
    struct stat st {};
    if (::fstat(child, &st) == 0 && S_ISDIR(st.st_mode)) {
      restrict_tree(child, depth - 1);
    } else {
      if (S_ISREG(st.st_mode)) close_to_others(child);
      ::close(child);
    }
  }
  ::closedir(listing);
}

// The folder, also where its own name is a link: a user who made `history`
// (or the data folder) a link chose that place for it. Its entries are
// looked at and deleted without following a link.
int open_folder(const fs::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}

// The names of the regular files in the open folder `fd`, which stays open.
// Listed first and acted on afterwards: what a listing returns for entries
// deleted while it runs is not defined.
std::vector<std::string> regular_file_names(int fd) {
  std::vector<std::string> names;
  const int listing_fd = ::dup(fd);
  if (listing_fd < 0) return names;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return names;
}

}  // namespace

std::FILE* open_for_reading(const fs::path& path) {
  common::OpenFile file = common::open_regular_file(path, common::LinkAtName::refuse);
  if (!file) return nullptr;
  std::FILE* f = ::fdopen(static_cast<int>(file.get()), "rb");
  if (f != nullptr) (void)file.release();  // the stream owns it now
  return f;
}

bool write_new_file(const fs::path& path, std::string_view bytes) {
  // O_EXCL fails on whatever stands at the name, a link included, dangling
  // or not; O_NOFOLLOW says the same once more.
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool written = common::write_all(fd, std::as_bytes(std::span(bytes)));
  // Not retried on failure: the descriptor is released even then.
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  // On a full disk a partial file would only hold the space the next write needs.
  ::unlink(path.c_str());
  return false;
}

bool replace_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

bool remove_file(const fs::path& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> regular_files_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (const int fd = open_folder(folder); fd >= 0) {
    names = regular_file_names(fd);
    ::close(fd);
  }
  return names;
}

void remove_regular_files(const fs::path& folder, const std::function<bool(const std::string&)>& pick) {
  // Deleted through the folder opened once, so a folder swapped in for it
  // meanwhile loses nothing; an entry swapped for a link loses only the link.
  const int fd = open_folder(folder);
  if (fd < 0) return;
  for (const auto& name : regular_file_names(fd)) {
    if (pick(name)) (void)::unlinkat(fd, name.c_str(), 0);
  }
  ::close(fd);
}

bool create_private_folders(const fs::path& folder) {
  fs::path prefix;
  for (const auto& part : folder) {
    prefix /= part;
    // An existing folder answers EEXIST and keeps its modes; any other
    // failure shows in the check below.
    (void)::mkdir(prefix.c_str(), kPrivateFolder);
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void restrict_to_owner(const fs::path& folder, int depth) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) restrict_tree(fd, depth);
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
