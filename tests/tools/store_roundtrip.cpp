// store_roundtrip state|outbox|day FILE
// Reads FILE as state.json, outbox.json or a day file with the program's own
// record readers and prints the canonical re-serialisation; on a reading failure
// prints one line "invalid: <reason>" and exits 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/roundtrip.hpp"

int main(int argc, char** argv) {
  const std::string_view mode = argc == 3 ? argv[1] : "";
  tools::Form form;
  if (mode == "state")
    form = tools::Form::state;
  else if (mode == "outbox")
    form = tools::Form::outbox;
  else if (mode == "day")
    form = tools::Form::day;
  else {
    std::cerr << "usage: store_roundtrip state|outbox|day FILE\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  auto out = in ? tools::roundtrip(form, buf.str()) : std::unexpected(json::Error{"cannot read the file"});
  if (!out) {
    std::string line = out.error().message;
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    std::cout << "invalid: " << line << "\n";
    return 1;
  }
  std::fwrite(out->data(), 1, out->size(), stdout);
  return 0;
}
