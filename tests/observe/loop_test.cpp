#include "observe/loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Hands out numbered samples and records the order of the calls.
class CountingSampler : public observe::Sampler {
 public:
  explicit CountingSampler(std::vector<std::string>& log) : log_(log) {}
  observe::Observation sample() override {
    observe::Observation obs;
    obs.title = "sample " + std::to_string(++count_);
    obs.can_read_titles = true;
    log_.push_back("sample");
    return obs;
  }

 private:
  std::vector<std::string>& log_;
  int count_ = 0;
};

TEST(ObserverLoop, HandsEverySampleToTheSinkInOrderUntilStopped) {
  std::vector<std::string> log;
  CountingSampler sampler(log);
  std::stop_source stop;
  std::vector<std::string> titles;
  observe::run(
      sampler,
      [&](observe::Observation& obs) {
        log.push_back("sink");
        titles.push_back(*obs.title);
        if (titles.size() == 3) stop.request_stop();
      },
      stop.get_token(), 1ms);
  EXPECT_EQ(titles, (std::vector<std::string>{"sample 1", "sample 2", "sample 3"}));
  EXPECT_EQ(log, (std::vector<std::string>{"sample", "sink", "sample", "sink", "sample", "sink"}));
}

TEST(ObserverLoop, PausesAfterEachSample) {
  std::vector<std::string> log;
  CountingSampler sampler(log);
  std::stop_source stop;
  std::vector<std::chrono::steady_clock::time_point> seen;
  observe::run(
      sampler,
      [&](observe::Observation&) {
        seen.push_back(std::chrono::steady_clock::now());
        if (seen.size() == 3) stop.request_stop();
      },
      stop.get_token(), 20ms);
  ASSERT_EQ(seen.size(), 3u);
  // A lower bound only: the pause may run long on a busy machine, never short.
  EXPECT_GE(seen[1] - seen[0], 20ms);
  EXPECT_GE(seen[2] - seen[1], 20ms);
}

TEST(ObserverLoop, AStopCutsTheLongPauseShort) {
  std::vector<std::string> log;
  CountingSampler sampler(log);
  std::stop_source stop;
  std::atomic<int> samples = 0;
  std::jthread observer([&] {
    observe::run(
        sampler, [&](observe::Observation&) { ++samples; }, stop.get_token(), std::chrono::hours(1));
  });
  while (samples.load() == 0) std::this_thread::sleep_for(1ms);
  stop.request_stop();
  observer.join();  // would hang for an hour if the pause ignored the stop
  EXPECT_EQ(samples.load(), 1);
}

TEST(ObserverLoop, AStopBeforeTheStartTakesNoSample) {
  std::vector<std::string> log;
  CountingSampler sampler(log);
  std::stop_source stop;
  stop.request_stop();
  observe::run(
      sampler, [](observe::Observation&) { FAIL() << "no sample expected"; }, stop.get_token(), 1ms);
  EXPECT_TRUE(log.empty());
}

}  // namespace
