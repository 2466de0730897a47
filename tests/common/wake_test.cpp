#include "common/wake.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs a wait on a thread of its own and gives its answer. A wait that
// sleeps through what should end it would hang the join for good, so the run
// fails loudly instead of waiting out its time-out. Polled rather than waited
// on, so the check leans on no condition variable of its own.
template <typename Wait>
bool ended(Wait wait, auto&& meanwhile, const char* what) {
  std::atomic<int> answer{-1};
  std::thread waiter([&] { answer = wait() ? 1 : 0; });
  meanwhile();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (answer < 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  if (answer < 0) {
    std::fprintf(stderr, "the wait never ended: %s\n", what);
    std::fflush(stderr);
    std::abort();
  }
  waiter.join();
  return answer == 1;
}

constexpr auto nothing = [] {};

TEST(Wake, EndsAtTheLimitWhenNothingHappens) {
  wake::Wake w;
  std::stop_source never;
  EXPECT_FALSE(w.wait(never.get_token(), 5ms));
}

TEST(Wake, AFlagSetBeforehandEndsTheWaitOnceAndIsCleared) {
  wake::Wake w;
  std::stop_source never;
  w.wake();
  EXPECT_FALSE(ended([&] { return w.wait(never.get_token(), 1h); }, nothing, "a flag set before the wait"));
  EXPECT_FALSE(w.wait(never.get_token(), 5ms));  // the flag was used up
}

TEST(Wake, AStopAskedForBeforehandEndsTheWaitAtOnce) {
  std::stop_source source;
  source.request_stop();
  wake::Wake w;
  EXPECT_TRUE(ended([&] { return w.wait(source.get_token(), 1h); }, nothing, "a stop asked for before the wait"));
}

TEST(Wake, AWakeFromAnotherThreadEndsAnHoursWait) {
  wake::Wake w;
  std::stop_source never;
  EXPECT_FALSE(ended([&] { return w.wait(never.get_token(), 1h); },
                     [&] {
                       std::this_thread::sleep_for(2ms);
                       w.wake();
                     },
                     "a wake during the wait"));
}

// The stop races the waiter into its wait: sometimes before, sometimes while
// it gets ready, mostly while it sleeps, as at a quit. Every one must end it.
TEST(Wake, EveryStopEndsAnHoursPause) {
  for (int i = 0; i < 200; ++i) {
    std::stop_source source;
    wake::Wake w;
    const bool stopped = ended([&w, token = source.get_token()] { return w.wait(token, 1h); },
                               [&] {
                                 if (i % 4 == 1) std::this_thread::yield();
                                 if (i % 4 == 2) std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 7)));
                                 if (i % 4 == 3) std::this_thread::sleep_for(3ms);
                                 source.request_stop();
                               },
                               "a stop during the pause");
    ASSERT_TRUE(stopped) << "round " << i;
  }
}

TEST(Wake, AnEarlierStopDoesNotEndAWaitOnAnotherToken) {
  wake::Wake w;
  std::stop_source first;
  first.request_stop();
  EXPECT_TRUE(w.wait(first.get_token(), 1h));
  std::stop_source second;
  EXPECT_FALSE(w.wait(second.get_token(), 5ms));
  EXPECT_TRUE(ended([&] { return w.wait(second.get_token(), 1h); },
                    [&] {
                      std::this_thread::sleep_for(2ms);
                      second.request_stop();
                    },
                    "a stop on the second token"));
}

}  // namespace
