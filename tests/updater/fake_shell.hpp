// The shell as the update flow sees it, recording every dialog, tray refresh
// and restart. Questions are answered as the test says, on a thread of their
// own as the real shell does; the test waits for what it expects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "updater/flow.hpp"

namespace fake {

struct Message {
  std::string title;
  std::string text;
  bool operator==(const Message&) const = default;
  friend void PrintTo(const Message& m, std::ostream* os) { *os << "{\"" << m.title << "\", \"" << m.text << "\"}"; }
};

class Shell : public updater::Shell {
 public:
  ~Shell() override {
    // The last holder may be an answer's own thread.
    for (auto& t : answers_) {
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else {
        t.join();
      }
    }
  }

  // How questions are answered: true "Restart now", false "Later", none: left open.
  std::optional<bool> answer;

  void message(const std::string& title, const std::string& text) override {
    std::lock_guard lock(mutex_);
    messages_.push_back({title, text});
    cv_.notify_all();
  }
  void ask(const Question& q, std::function<void(bool)> on_answer) override {
    std::lock_guard lock(mutex_);
    questions_.push_back(q);
    if (answer) {
      answers_.emplace_back([this, on_answer = std::move(on_answer), a = *answer] {
        on_answer(a);
        std::lock_guard done(mutex_);
        ++answered_;
        cv_.notify_all();
      });
    }
    cv_.notify_all();
  }
  void refresh_tray() override {
    std::lock_guard lock(mutex_);
    ++tray_refreshes_;
  }
  void restart() override {
    std::lock_guard lock(mutex_);
    ++restarts_;
  }
  // Tests replace the install, which never ends the process.
  void before_exit() override {}

  std::vector<Message> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<Question> questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
  }
  int tray_refreshes() const {
    std::lock_guard lock(mutex_);
    return tray_refreshes_;
  }
  int restarts() const {
    std::lock_guard lock(mutex_);
    return restarts_;
  }
  // Each waits up to 30 s; false when it did not come.
  bool wait_for_messages(std::size_t n) {
    return wait([&] { return messages_.size() >= n; });
  }
  bool wait_for_answers(int n) {
    return wait([&] { return answered_ >= n; });
  }

 private:
  template <class P>
  bool wait(P done) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), done);
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Message> messages_;
  std::vector<Question> questions_;
  std::vector<std::thread> answers_;
  int answered_ = 0;
  int tray_refreshes_ = 0;
  int restarts_ = 0;
};

}  // namespace fake
