// Handles of the system, each closed exactly once by its owner.
#pragma once

#include "win/windows.hpp"

#include <utility>

namespace win {

// Owns one handle that `Close::close` ends. The calls that make handles say
// "none" with null or with INVALID_HANDLE_VALUE, each its own: both count as
// none here.
template <class Close>
class BasicHandle {
 public:
  BasicHandle() = default;
  explicit BasicHandle(HANDLE handle) : handle_(handle) {}
  ~BasicHandle() { reset(); }
  BasicHandle(BasicHandle&& other) noexcept : handle_(other.release()) {}
  BasicHandle& operator=(BasicHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  BasicHandle(const BasicHandle&) = delete;
  BasicHandle& operator=(const BasicHandle&) = delete;

  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Hands the handle to a caller that closes it itself.
  [[nodiscard]] HANDLE release() { return std::exchange(handle_, nullptr); }
  void reset(HANDLE handle = nullptr) {
    if (*this) Close::close(handle_);
    handle_ = handle;
  }
  // Closes it now, for a caller that must know the close succeeded (a file's
  // last writes can fail only there). False, with the system's error, when
  // it did not; an owner of none closes nothing and fails.
  [[nodiscard]] bool close() {
    if (!*this) return false;
    return Close::close(release());
  }

 private:
  HANDLE handle_ = nullptr;
};

struct CloseKernelObject {
  static bool close(HANDLE handle) { return CloseHandle(handle) != 0; }
};
struct CloseFind {
  static bool close(HANDLE handle) { return FindClose(handle) != 0; }
};

// WinHTTP's own handles end with its own call (handle.cpp: its header stays
// out of this one).
struct CloseInternet {
  static void close(HANDLE handle);
};

// Files, processes, threads, events, mutexes: what CloseHandle ends.
using Handle = BasicHandle<CloseKernelObject>;
// A listing of a folder's entries (FindFirstFileExW).
using FindHandle = BasicHandle<CloseFind>;
// A WinHTTP session, connection or request (an HINTERNET).
using InternetHandle = BasicHandle<CloseInternet>;

}  // namespace win
