// Installing on Linux: the program file is replaced whole in one rename, and
// the new program starts with the arguments of the old one.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "release_kit.hpp"
#include "support/shell_command.hpp"
#include "support/temp_dir.hpp"
#include "updater/program_file.hpp"

// `environ` is the process's environment table; passing it to posix_spawn gives each child the
// same environment as the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;

// std::getenv returns null when the variable is unset, and building a path from null is undefined,
// so the build folder variable must be set before these tests run.
fs::path probe() { return fs::path(std::getenv("VEMLO_BUILD_DIR")) / "tests/updater/install_probe"; }

// Starts `args[0]` directly, without a shell, with `args` as its argument vector. The char
// pointers point into the strings of `args`, so `args` must outlive the call. A failed spawn is
// recorded as a test failure and leaves `pid` at 0.
pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

// A normal exit gives its exit code and a signal gives its negated number, so a SIGKILL reads as
// -9 and cannot be taken for a code from 0 to 255.
int wait_exit(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The path is quoted for the shell, and only standard output is returned.
std::string run_output(const fs::path& program) {
  return support::run_shell(support::shell_quoted(program.string())).out;
}

// The probe copy installs the package's shell script over itself and starts again. The script
// writes each argument on its own line into the file named by its second argument, `$2`, which is
// the args file here. So that file shows exactly what the restarted program received, including
// the argument with a space.
TEST(LinuxInstall, ReplacesTheRunningProgramAndStartsItWithTheSameArguments) {
  support::TempDir dir;
  const fs::path program = dir / "app" / "vemlo-desktop";
  fs::create_directories(program.parent_path());
  fs::copy_file(probe(), program);
  const fs::path package = dir / "package";
  const std::string new_program = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$2\"\n";
  write_file(package, new_program);
  const fs::path out = dir / "args";

  const pid_t pid = spawn({program.string(), package.string(), out.string(), "two words", "--hidden"});
  // A 0 here can only come from the restarted script, because every path the probe itself takes
  // after a restart ends in report, which returns 2.
  EXPECT_EQ(wait_exit(pid), 0);
  EXPECT_EQ(read_file(out), package.string() + "\n" + out.string() + "\ntwo words\n--hidden\n");
  EXPECT_EQ(read_file(program), new_program);
  const auto perms = fs::status(program).permissions();
  // The package was written without an execute bit, so the owner execute bit on the result comes
  // from the install itself.
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(program.parent_path()), fs::directory_iterator()), 1);
}

// The 16 MiB package makes the write last long enough that kills at growing delays land before,
// during and after it. After each round the program must be exactly the old or exactly the new
// file, and it must run.
TEST(LinuxInstall, AKillDuringTheWriteLeavesTheOldProgramWholeAndRunnable) {
  support::TempDir dir;
  const fs::path program = dir / "vemlo-desktop";
  const std::string old_program = "#!/bin/sh\necho old\n";
  std::string new_program = "#!/bin/sh\necho new\nexit 0\n";
  // Each filler line is 1024 bytes counting `#` and the newline; the shell treats them as
  // comments, and `exit 0` stops the script before it reaches them.
  const std::string filler = "#" + std::string(1022, 'x') + "\n";
  while (new_program.size() < (std::size_t{16} << 20)) new_program += filler;
  const fs::path package = dir / "package";
  write_file(package, new_program);

  int olds = 0;
  int news = 0;
  // The last one is never killed: the write finishes.
  for (int delay_us : {0, 200, 1000, 3000, 10000, 30000, 100000, -1}) {
    // Every round starts again from the old program with mode 0750.
    write_file(program, old_program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const pid_t pid = spawn({probe().string(), "--replace", program.string(), package.string()});
    if (delay_us >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      kill(pid, SIGKILL);
    }
    // Killed rounds are not checked for an exit code, because the kill may come after the probe
    // already finished.
    const int exit = wait_exit(pid);
    if (delay_us < 0) {
      EXPECT_EQ(exit, 0);
    }
    const std::string now = read_file(program);
    // Bytes mixed from old and new would mean the file was written in place rather than replaced
    // in one rename.
    ASSERT_TRUE(now == old_program || now == new_program) << "after " << delay_us << " us: " << now.size() << " bytes";
    const std::string said = run_output(program);
    EXPECT_EQ(said, now == old_program ? "old\n" : "new\n");
    (now == old_program ? olds : news)++;
    // At worst one stray temporary file beside it.
    int strays = 0;
    // Anything besides program and package is a temporary file left by a killed write; it is
    // removed so that the next round counts only its own.
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path() != program && e.path() != package) {
        fs::remove(e.path());
        ++strays;
      }
    }
    EXPECT_LE(strays, 1);
  }
  EXPECT_GT(olds, 0);  // some kill came during the write
  EXPECT_GT(news, 0);  // and the write does finish when left alone
}

TEST(LinuxInstall, KeepsTheModeAndFailsWhereItCannotWrite) {
  support::TempDir dir;
  const fs::path program = dir / "vemlo-desktop";
  write_file(program, "old");
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  ASSERT_TRUE(updater::replace_program(program, support::bytes_of("new")));
  EXPECT_EQ(read_file(program), "new");
  EXPECT_EQ(fs::status(program).permissions(), fs::perms::owner_all);  // others get nothing they had not
  // Starting from 0640 the result must be 0740: the owner gains execute and the group keeps only
  // read.
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(updater::replace_program(program, support::bytes_of("newer")));
  EXPECT_EQ(fs::status(program).permissions(), fs::perms::owner_all | fs::perms::group_read);

  // A parent folder that does not exist leaves nowhere to write the temporary file, so
  // replace_program must fail.
  const auto r = updater::replace_program(dir / "missing-folder" / "vemlo-desktop", support::bytes_of("new"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("cannot write beside the program in ")) << r.error().message;
}

TEST(LinuxInstall, NamesTheRunningProgram) {
  const auto p = updater::program_path();
  ASSERT_TRUE(p);
  // The running program is this test binary itself.
  EXPECT_EQ(p->filename(), "updater_install_test");
}

}  // namespace
