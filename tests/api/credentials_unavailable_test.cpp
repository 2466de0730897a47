// Without a session bus there is no Secret Service: every use of the store
// fails at once, with no private bus launched and no prompt.
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/credentials.hpp"
#include "support/temp_dir.hpp"

namespace {

class NoSessionBus : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // A display would let GLib launch a bus of its own.
    ::unsetenv("DISPLAY");
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home_.path().c_str(), 1);  // no "bus" socket in it
    if (GetParam() == nullptr) {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", GetParam(), 1);
    }
  }
  support::TempDir home_;
};

TEST_P(NoSessionBus, EveryUseFailsAtOnce) {
  const auto store = api::system_credential_store();
  EXPECT_EQ(api::token_entry(*store), nullptr);
  EXPECT_EQ(api::read_device_token(*store), std::nullopt);
  const auto stored = api::store_device_token(*store, "tok");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "The system keychain is not available.");
  api::delete_device_token(*store);
}

INSTANTIATE_TEST_SUITE_P(Addresses, NoSessionBus, ::testing::Values(nullptr, "disabled:"));

}  // namespace
