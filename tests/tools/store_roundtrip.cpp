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

#include "store/record_json.hpp"
#include "store/state_json.hpp"

namespace {

int invalid(std::string_view reason) {
  std::string line(reason);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::cout << "invalid: " << line << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: store_roundtrip state|outbox|day FILE\n";
    return 2;
  }
  const std::string_view mode = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) return invalid("cannot read the file");
  std::ostringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();

  std::string out;
  json::Writer w(out);
  if (mode == "state") {
    auto st = store::parse_state(text);
    if (!st) return invalid(st.error().message);
    store::ser_state(*st, w);
  } else if (mode == "outbox" || mode == "day") {
    json::Document doc;
    auto root = doc.parse(text);
    if (!root) return invalid(root.error().message);
    if (mode == "outbox") {
      auto list = store::de_sessions(**root);
      if (!list) return invalid(list.error().message);
      store::ser_sessions(*list, w);
    } else {
      auto list = store::de_spans(**root);
      if (!list) return invalid(list.error().message);
      store::ser_spans(*list, w);
    }
  } else {
    std::cerr << "usage: store_roundtrip state|outbox|day FILE\n";
    return 2;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
