/*
 * Finds the running program's file through /proc/self/exe, replaces it by writing the package to a
 * hidden temporary file beside it and renaming that over it, and starts it again with execv.
 * install chains the first two steps, and restart_program is called on its own and returns only on
 * failure. The descriptor wrapper closes the temporary file on every early return, so each path
 * that closes it by hand sets the field to -1 first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/write_all.hpp"
#include "updater/install.hpp"
#include "updater/program_file.hpp"

namespace updater {

namespace {

std::string errno_text(int err) { return std::strerror(err); }

// A descriptor closed on every path out.
struct Fd {
  // -1 means nothing to close; after a manual close the field is set back to -1 so the destructor
  // never closes the same number twice.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::filesystem::path> program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("cannot find the running program: " + ec.message());
  // Once the file was replaced, the link names the old one as deleted.
  constexpr std::string_view kDeleted = " (deleted)";
  std::string text = path.string();
  // A replaced file reads as its path followed by " (deleted)"; cutting that suffix gives the path
  // where the new file now sits.
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return std::filesystem::path(text);
}

Result<void> replace_program(const std::filesystem::path& program, std::span<const unsigned char> package) {
  mode_t mode = 0755;
  struct stat st {};
  // Keeps the current file's permission bits and adds owner execute, so 0644 becomes 0744; when
  // stat fails the new file gets 0755.
  if (::stat(program.c_str(), &st) == 0) mode = (st.st_mode & 07777) | S_IXUSR;

  // The same folder keeps the later rename on one file system; mkstemp rewrites the six X's in
  // place, which is why temp is passed as writable data.
  std::string temp = (program.parent_path() / ("." + program.filename().string() + ".update-XXXXXX")).string();
  Fd file{::mkstemp(temp.data())};
  if (file.fd < 0)
    return fail("cannot write beside the program in " + program.parent_path().string() + ": " + errno_text(errno));
  // Removes the temporary file on each failure after it was created, so a failed install leaves
  // nothing beside the program.
  const auto give_up = [&](Error e) -> Result<void> {
    ::unlink(temp.c_str());
    return std::unexpected(std::move(e));
  };
  if (!common::write_all(file.fd, std::as_bytes(package)))
    return give_up({"cannot write the new program: " + errno_text(errno)});
  if (::fchmod(file.fd, mode) != 0) return give_up({"cannot make the new program executable: " + errno_text(errno)});
  // On disk before the rename, so a crash after it never leaves a short file.
  if (::fsync(file.fd) != 0) return give_up({"cannot write the new program: " + errno_text(errno)});
  if (::close(file.fd) != 0) {
    file.fd = -1;
    return give_up({"cannot write the new program: " + errno_text(errno)});
  }
  file.fd = -1;
  if (::rename(temp.c_str(), program.c_str()) != 0) {
    return give_up({"cannot replace the program: " + errno_text(errno)});
  }
  Fd dir{::open(program.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);  // the rename itself; a failure here changes nothing
  return {};
}

Result<void> install(std::span<const unsigned char> package, std::string_view, const std::function<void()>&) {
  auto program = program_path();
  if (!program) return std::unexpected(program.error());
  return replace_program(*program, package);
}

Error restart_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv fails, since a successful execv replaces this process and never
  // returns.
  return {"cannot start the new program: " + errno_text(errno)};
}

}  // namespace updater
