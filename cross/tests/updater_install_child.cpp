// Stands in for the program installing an update:
//   updater_install_child PACKAGE ERROR_FILE
// installs PACKAGE; the install ends this process with exit code 0, so
// coming back means it failed: the error goes to ERROR_FILE, exit code 3.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "updater/install.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> package{std::istreambuf_iterator<char>(in), {}};
  const auto r = updater::install(package, "passive");
  std::ofstream(argv[2]) << (r ? std::string("returned after success") : r.error().message);
  return 3;
}
