// Child processes for tests that drive real programs: started with a chosen
// environment and logs, ended by the test (and by the kernel should the test
// die first), a private Xvfb that picks its own display number.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/eventually.hpp"

namespace support {

namespace process_detail {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
}  // namespace process_detail
using namespace process_detail;

// ---- child processes

// The ids and names (the kernel's short names) of a process's children.
inline std::vector<std::pair<pid_t, std::string>> children_of(pid_t pid) {
  std::vector<std::pair<pid_t, std::string>> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    while (children >> child) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      std::getline(comm, name);
      out.emplace_back(child, name);
    }
  }
  return out;
}

// The children whose short name starts so.
inline std::vector<pid_t> processes_named(pid_t pid, std::string_view prefix) {
  std::vector<pid_t> out;
  for (const auto& [child, name] : children_of(pid)) {
    if (name.starts_with(prefix)) out.push_back(child);
  }
  return out;
}

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of its standard output, when captured
};

// Starts argv[0] (searched in PATH) with `env` added to this process's
// environment; its standard error goes to `log`.
inline Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const fs::path& log, bool capture_out = false, int keep_fd = -1) {
  int pipe_fds[2] = {-1, -1};
  if (capture_out && pipe(pipe_fds) != 0) return {};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    const int null_fd = open("/dev/null", O_RDWR);
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(null_fd, 0);
    dup2(capture_out ? pipe_fds[1] : (log_fd >= 0 ? log_fd : null_fd), 1);
    dup2(log_fd >= 0 ? log_fd : null_fd, 2);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep_fd) close(fd);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (capture_out) close(pipe_fds[1]);
  return {pid, capture_out ? pipe_fds[0] : -1};
}

// One line from `fd`, waiting at most `limit`.
inline std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
  return std::nullopt;
}

inline bool wait_exit(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
  const auto deadline = Clock::now() + limit;
  int st = 0;
  while (Clock::now() < deadline) {
    const pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid || r < 0) {
      if (status) *status = st;
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

inline void stop_child(Child& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGTERM);
    if (!wait_exit(child.pid, 5s)) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
    }
  }
  if (child.out >= 0) close(child.out);
  child = {};
}

// Runs a command to its end (at most 10 s); true when it exited with 0.
inline bool run_command(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                        const fs::path& log) {
  Child c = spawn(argv, env, log);
  if (c.pid <= 0) return false;
  int status = 0;
  if (!wait_exit(c.pid, 10s, &status)) {
    stop_child(c);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- a private X server

struct Xvfb {
  Child child;
  std::string display;  // ":N"
};

// Xvfb picks a free display number itself and writes it to the descriptor it
// is given, so parallel tests never race for a number. `extra` goes on the
// server's command line (say, "-extension NAME" to run without one).
inline std::optional<Xvfb> start_xvfb(const fs::path& log, const std::string& screen = "800x600x24",
                                      const std::vector<std::string>& extra = {}) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                   "tcp",  "-noreset"};
  args.insert(args.end(), extra.begin(), extra.end());
  Child c = spawn(args, {}, log, false, fds[1]);
  close(fds[1]);
  if (c.pid <= 0) {
    close(fds[0]);
    return std::nullopt;
  }
  const auto number = read_line(fds[0], 15s);
  close(fds[0]);
  if (!number || number->empty()) {
    stop_child(c);
    return std::nullopt;
  }
  return Xvfb{c, ":" + *number};
}

}  // namespace support
