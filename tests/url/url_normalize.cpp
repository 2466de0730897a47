// url_normalize TEXT...
// Reads each argument as an absolute URL and prints its standard serialisation
// on a line of its own, or "invalid" when it is no URL. Exits 0.
#include <iostream>

#include "url/url.hpp"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const auto u = url::parse(argv[i]);
    std::cout << (u ? u->text() : "invalid") << '\n';
  }
  return 0;
}
