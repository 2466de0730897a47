// https through Schannel with the certificate authority of the test's own:
// https_test.sh serves https://localhost:PORT with a certificate for
// "localhost" only, signed by that authority. Under Wine, Schannel checks no
// server certificate by itself; libcurl checks it against the given file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "api/api.hpp"
#include "support/needs.hpp"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TEST(WindowsHttps, OnlyTheRightAuthorityAndNameAreTrusted) {
  const std::string port = env("VEMLO_HTTPS_PORT");
  if (port.empty()) VEMLO_NEEDS("the local https server that https_test.sh starts");
  struct Case {
    const char* name;
    std::string host;
    std::string ca;
    bool trusted;
  } cases[] = {
      {"the test's authority, the certificate's name", "localhost", env("VEMLO_TEST_CA"), true},
      {"an unknown authority", "localhost", env("VEMLO_OTHER_CA"), false},
      {"a name the certificate does not hold", "127.0.0.1", env("VEMLO_TEST_CA"), false},
  };
  for (const auto& c : cases) {
    Api api = api::client("https://" + c.host + ":" + port, std::string("t"), "vemlo Desktop", "1.0.0");
    api.http_client.ca_file = c.ca;
    const auto r = api::request_json(api, api::Method::get, "/me");
    if (c.trusted) {
      ASSERT_TRUE(r) << c.name << ": " << r.error().message;
      EXPECT_EQ(r->text(), R"({"via":"https"})") << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().code, "network") << c.name << ": " << r.error().message;
    }
  }
}

}  // namespace
