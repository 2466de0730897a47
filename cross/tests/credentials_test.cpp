// The Credential Manager layer, through the calls Wine implements.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

#include <string>

#include "api/credentials.hpp"
#include "api/credentials_windows.hpp"

namespace {

// The target the store writes to, read directly below with CredReadW. SetUp and TearDown delete
// it, so no token from an earlier run is read back.
const wchar_t* const kTarget = L"vemlo Desktop:device-token";

class CredentialManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // The delete's result is ignored, since there is often nothing to delete.
    store_ = api::system_credential_store();
    ::CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0);
  }
  void TearDown() override { ::CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }
  std::shared_ptr<api::CredentialStore> store_;
};

TEST_F(CredentialManager, WhatIsStoredReadsBackExactly) {
  // Plain text, leading and trailing spaces, non-ASCII UTF-8, and 5 * 512 bytes, which is
  // CRED_MAX_CREDENTIAL_BLOB_SIZE, the largest blob the Credential Manager takes.
  const std::string tokens[] = {"vt_0123456789abcdef", "with  spaces ",
                                "\xc3\xbcn\xc3\xaf"
                                "c\xc3\xb6"
                                "d\xc3\xa9 \xf0\x9f\x94\x91",
                                std::string(5 * 512, 'k')};
  for (const auto& token : tokens) {
    ASSERT_TRUE(api::store_device_token(*store_, token));
    EXPECT_EQ(api::read_device_token(*store_), token);
  }
}

// Another program finds the token by the documented target, as UTF-8 bytes.
TEST_F(CredentialManager, TheEntryIsAGenericCredentialWithTheTokenAsUtf8) {
  ASSERT_TRUE(api::store_device_token(*store_, "t\xc3\xb6k"));
  PCREDENTIALW cred = nullptr;
  ASSERT_TRUE(::CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &cred));
  EXPECT_EQ(std::wstring(cred->UserName), L"device-token");
  // The blob holds the UTF-8 bytes exactly, counted by CredentialBlobSize, with no terminating
  // null.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize), "t\xc3\xb6k");
  ::CredFree(cred);
}

// The token stays on this computer: a roaming profile must not carry it to another.
TEST_F(CredentialManager, TheTokenIsKeptForThisComputerAsFarAsPolicyAllows) {
  ASSERT_TRUE(api::store_device_token(*store_, "local"));
  PCREDENTIALW cred = nullptr;
  ASSERT_TRUE(::CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &cred));
  // The stored persistence is whatever token_persistence picks from the policy's allowed maximum,
  // and never the roaming enterprise kind.
  EXPECT_EQ(cred->Persist, api::token_persistence(api::allowed_generic_persistence()));
  EXPECT_NE(cred->Persist, DWORD{CRED_PERSIST_ENTERPRISE});
  ::CredFree(cred);
}

TEST(CredentialPersistence, LocalMachineCappedByPolicy) {
  struct Case {
    DWORD allowed, chosen;
  };
  // Anything up to local machine is taken as allowed; enterprise is capped at local machine.
  const Case cases[] = {{CRED_PERSIST_NONE, CRED_PERSIST_NONE},
                        {CRED_PERSIST_SESSION, CRED_PERSIST_SESSION},
                        {CRED_PERSIST_LOCAL_MACHINE, CRED_PERSIST_LOCAL_MACHINE},
                        {CRED_PERSIST_ENTERPRISE, CRED_PERSIST_LOCAL_MACHINE}};
  for (const auto& c : cases) EXPECT_EQ(api::token_persistence(c.allowed), c.chosen) << "allowed " << c.allowed;
}

TEST_F(CredentialManager, ANewTokenReplacesTheOld) {
  ASSERT_TRUE(api::store_device_token(*store_, "first"));
  ASSERT_TRUE(api::store_device_token(*store_, "second"));
  EXPECT_EQ(api::read_device_token(*store_), "second");
}

TEST_F(CredentialManager, DeleteRemovesTheEntryAndIsSilentWhenThereIsNone) {
  ASSERT_TRUE(api::store_device_token(*store_, "tok"));
  // The second delete finds no entry and must not fail. The entry's own remove() does report the
  // missing entry, as one line of text.
  api::delete_device_token(*store_);
  EXPECT_EQ(api::read_device_token(*store_), std::nullopt);
  api::delete_device_token(*store_);
  const auto entry = api::token_entry(*store_);
  ASSERT_NE(entry, nullptr);
  const auto removed = entry->remove();
  ASSERT_FALSE(removed);
  EXPECT_FALSE(removed.error().empty());
  EXPECT_EQ(removed.error().find('\n'), std::string::npos);
}

// The entry itself stores and reads back an empty string, but read_device_token turns an empty
// secret into nullopt.
TEST_F(CredentialManager, AnEmptySecretIsNoToken) {
  const auto entry = api::token_entry(*store_);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->store(""));
  EXPECT_EQ(entry->read(), std::string());
  EXPECT_EQ(api::read_device_token(*store_), std::nullopt);
}

TEST_F(CredentialManager, ASecretTooLargeForTheStoreSaysWhy) {
  // 2,561 bytes, one more than the largest blob.
  const auto r = api::store_device_token(*store_, std::string(5 * 512 + 1, 'x'));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Could not store the token in the keychain: ")) << r.error();
  // The fixed prefix is 43 characters, so a longer message means the system's reason follows it.
  EXPECT_GT(r.error().size(), 43u);
}

}  // namespace
