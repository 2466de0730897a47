// Opening a file that must be a regular file, for reading. Each system's
// implementation is a file of its own (regular_file_posix.cpp,
// regular_file_windows.cpp), picked in CMake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>

namespace common {

// An open file, closed by its owner. The system's own handle is kept as an
// integer, a descriptor on POSIX and a HANDLE on Windows (the form the C
// runtime's _open_osfhandle takes); -1 is none on both.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(std::intptr_t handle) : handle_(handle) {}
  OpenFile(OpenFile&& other) noexcept : handle_(other.release()) {}
  OpenFile& operator=(OpenFile&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.release();
    }
    return *this;
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { close(); }

  explicit operator bool() const { return handle_ != -1; }
  std::intptr_t get() const { return handle_; }
  // Hands the handle to a caller that closes it itself.
  [[nodiscard]] std::intptr_t release() { return std::exchange(handle_, -1); }

 private:
  void close();
  std::intptr_t handle_ = -1;
};

// What a symbolic link at the file's own name does (a link in the folders
// above it is always followed). The program's own stored files are never
// links, and one put at such a name leads anywhere; another program's file
// (an agent's log) may lawfully be one.
enum class LinkAtName { follow, refuse };

// A regular file opened for reading, sharing reads, writes and deletes (on
// Windows, where the system asks: another program goes on writing, renaming
// or deleting it meanwhile), or none. Only a regular file is opened (on
// Windows a file on a disk): a pipe holds its reader until someone writes to
// it, a device can give bytes without end or act when opened (a tape
// rewinds), and a folder has no bytes to give. Nothing else is even opened
// where the system can tell beforehand, and what was opened is looked at
// again, since it may have been swapped in between; the open itself does not
// wait either, for a pipe swapped in would hold it.
OpenFile open_regular_file(const std::filesystem::path& path, LinkAtName link);

}  // namespace common
