// Stands in for the program installing an update:
//   updater_install_child PACKAGE ERROR_FILE [INSTALLER]
// installs PACKAGE from another working folder than the temporary one, with
// INSTALLER in place of Windows Installer when given; the install ends this
// process with exit code 0, so coming back means it failed: the error goes to
// ERROR_FILE, exit code 3. The install's last step before the end marks the
// file VEMLO_TEST_ENDING_MARK names, as the program takes its tray icon away.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "updater/install.hpp"
#include "updater/install_windows.hpp"

namespace {

// Exit work of the kind other threads leave behind; an install must end the
// process without running it. It marks the file VEMLO_TEST_EXIT_MARK names.
void mark_exit_work() {
  if (const char* mark = std::getenv("VEMLO_TEST_EXIT_MARK")) std::ofstream(mark) << "exit work ran";
}

void mark_ending() {
  if (const char* mark = std::getenv("VEMLO_TEST_ENDING_MARK")) std::ofstream(mark) << "ending ran";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 64;
  std::atexit(mark_exit_work);
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> package{std::istreambuf_iterator<char>(in), {}};
  const auto r = argc == 4 ? updater::run_package(package, "passive", argv[3], mark_ending)
                           : updater::install(package, "passive", mark_ending);
  std::ofstream(argv[2]) << (r ? std::string("returned after success") : r.error().message);
  return 3;
}
