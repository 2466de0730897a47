// One embedded JavaScript engine with the detection script evaluated in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct JSRuntime;
struct JSContext;

namespace webpage {

// Created lazily on the first call and then kept: either ready for calls or
// failed for good (a failed engine is never retried).
class ScriptHost {
 public:
  enum class State : std::uint8_t { not_created, failed, ready };

  // Nothing is created until the first call; the text is any script that
  // defines a global vemloDetect(url, title).
  explicit ScriptHost(std::string script);
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // The string vemloDetect returns, or none for every failure: the engine or
  // the script could not be set up, vemloDetect is missing, it threw (also on
  // exhausted memory or stack), or it returned anything but valid text.
  std::optional<std::string> detect(std::string_view url, std::string_view title);

  State state() const { return state_; }
  // How often the script was evaluated: 0 before the first call, then 1. A
  // seam for the tests, which prove by it that a host evaluates the script
  // once and never again, not even after a failed call; the program itself
  // never asks.
  int evaluations() const { return evaluations_; }

 private:
  bool create();
  void release();

  std::string script_;
  JSRuntime* runtime_ = nullptr;
  JSContext* context_ = nullptr;
  State state_ = State::not_created;
  int evaluations_ = 0;
};

// The calling thread's host for the embedded detection script, created on
// first use and living as long as the thread.
ScriptHost& thread_host();

}  // namespace webpage
