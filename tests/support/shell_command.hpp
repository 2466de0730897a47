// A command run through the shell, for tests that check a program (the
// project's tools, the system's) as a black box: its standard output and its
// exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace support {

struct ShellRun {
  int status = -1;  // the exit status; -1 when the shell could not be started
  std::string out;  // standard output; standard error is the command's to send
};

inline ShellRun run_shell(const std::string& command) {
  ShellRun r;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.status = WEXITSTATUS(::pclose(p));
  }
  return r;
}

// The text as one word of a shell command, in single quotes.
inline std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace support
