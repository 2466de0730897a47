#include <gtest/gtest.h>
#include "webpage/webpage.hpp"
namespace webpage { namespace {
TEST(Probe, Print) {
  for (auto [u, t] : std::initializer_list<std::pair<const char*, const char*>>{
      {"https://www.GitHub.com/acme/widgets/pull/42", "Fix crash by alice \xc2\xb7 Pull Request #42 \xc2\xb7 acme/widgets \xc2\xb7 GitHub"},
      {"https://github.com/acme/x/issues/1", "\xf0\x9f\x98\x80"},
      {"http:///x", ""}}) {
    auto r = detect(u, t);
    std::printf("%s\n", r ? r->c_str() : "NONE");
  }
}
}}
