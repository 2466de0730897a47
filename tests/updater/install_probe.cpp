// A stand-in for the program in install tests, run from a copy in a test's
// own folder.
//   install_probe PACKAGE OUT [ARGS...]   installs PACKAGE over itself and
//                                          starts itself again with the same arguments
//   install_probe --replace FILE PACKAGE  only replaces FILE (killed midway by the test)
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "updater/install.hpp"
#include "updater/program_file.hpp"

namespace {

std::vector<unsigned char> read_all(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

int report(const updater::Error& e) {
  std::fprintf(stderr, "install_probe: %s\n", e.message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--replace") {
    auto r = updater::replace_program(argv[2], read_all(argv[3]));
    return r ? 0 : report(r.error());
  }
  if (argc < 3) return 64;
  auto program = updater::program_path();
  if (!program) return report(program.error());
  if (auto r = updater::install(read_all(argv[1]), "passive", {}); !r) return report(r.error());
  return report(updater::restart_program(*program, std::vector<std::string>(argv, argv + argc)));
}
