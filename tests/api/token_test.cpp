// The three uses of the token entry, against an in-memory store.
#include <gtest/gtest.h>

#include "api/credentials.hpp"
#include "support/fake_credentials.hpp"

namespace {

// The empty text is treated like a missing entry, so a stored "" never comes back as a token; any
// other text comes back byte for byte, outer spaces and non-ASCII letters included.
TEST(DeviceToken, StartUpReadTakesOnlyANonEmptyText) {
  fake::Credentials store;
  EXPECT_EQ(api::read_device_token(store), std::nullopt);  // nothing stored
  store.put("");
  EXPECT_EQ(api::read_device_token(store), std::nullopt);
  store.put(" tok en ü ");
  EXPECT_EQ(api::read_device_token(store), " tok en ü ");  // unchanged, not trimmed
  store.available = false;
  EXPECT_EQ(api::read_device_token(store), std::nullopt);
}

// A second store replaces the first. A failed write gives the store's own failure text after a
// fixed prefix, while an unavailable store gives a message of its own.
TEST(DeviceToken, ApprovalStoresOrSaysWhyNot) {
  fake::Credentials store;
  ASSERT_TRUE(api::store_device_token(store, "first"));
  ASSERT_TRUE(api::store_device_token(store, "second"));
  EXPECT_EQ(store.secret(), "second");

  store.fail_writes = true;
  store.failure = "Access denied";
  EXPECT_EQ(api::store_device_token(store, "x").error(), "Could not store the token in the keychain: Access denied");

  store.available = false;
  EXPECT_EQ(api::store_device_token(store, "x").error(), "The system keychain is not available.");
}

TEST(DeviceToken, DisconnectDeletesAndDropsEveryFailure) {
  fake::Credentials store;
  store.put("tok");
  api::delete_device_token(store);
  EXPECT_EQ(store.secret(), std::nullopt);
  api::delete_device_token(store);  // nothing there: silent
  store.available = false;
  api::delete_device_token(store);
  // The log shows that each delete opens the store and tries a remove even when nothing is stored,
  // and stops after "open" when the store is unavailable; in no case does a failure reach the
  // caller.
  EXPECT_EQ(store.log(), (std::vector<std::string>{"open", "remove", "open", "remove", "open"}));
}

}  // namespace
