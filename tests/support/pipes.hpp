// Named pipes where the program expects its files, and a guard for calls that
// must not wait on one: a regression then fails its test instead of hanging
// the whole suite.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace support {

// A named pipe at the path; nobody writes to it.
inline void make_pipe(const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// Runs `fn` on a thread of its own and says whether it returned within
// `limit`. When it did not, it waits on one of `pipes`: each is opened for
// writing and closed again, which ends a wait to open it for reading (the
// read then finds nothing), until `fn` has returned.
inline bool returns_within(std::chrono::milliseconds limit, const std::vector<std::filesystem::path>& pipes,
                           const std::function<void()>& fn) {
  using namespace std::chrono_literals;
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(limit) == std::future_status::ready) {
    done.get();
    return true;
  }
  for (int round = 0; done.wait_for(10ms) != std::future_status::ready; ++round) {
    if (round == 1000) {
      std::fprintf(stderr, "a call waiting on a pipe could not be let go\n");
      std::abort();
    }
    for (const auto& pipe : pipes) {
      // Opens only while a reader waits; never waits itself.
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
  }
  done.get();
  return false;
}

}  // namespace support
