// The url_normalize tool is a door for reviewers: check it as a black box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "url/run_program.hpp"

namespace {

TEST(UrlNormalizeTool, OneLinePerArgument) {
  const char* build = std::getenv("VEMLO_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const auto out =
      url_tests::run_program(std::string(build) + "/tests/url_normalize",
                             {"HTTPS://M\u00fcnchen.de:443/a/../b", "http://a%2541/", "", "a://2%36", "file:hh"});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "https://xn--mnchen-3ya.de/b\ninvalid\ninvalid\na://2%36\nfile:///hh\n");
  EXPECT_EQ(url_tests::run_program(std::string(build) + "/tests/url_normalize", {}), "");
}

}  // namespace
