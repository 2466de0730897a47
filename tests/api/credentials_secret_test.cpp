// The Secret Service layer against a real gnome-keyring in a private session,
// and against secret-tool, the store's own command-line client.
#include <gtest/gtest.h>

#include <string>

#include "api/credentials.hpp"
#include "keyring_session.hpp"
#include "support/shell_command.hpp"

namespace {

using Command = support::ShellRun;
using support::shell_quoted;

// secret-tool's complaints are not what these tests check.
Command shell(const std::string& cmd) { return support::run_shell(cmd + " 2>/dev/null"); }

// The attribute pairs secret-tool matches on, quoted for the shell so 'vemlo Desktop' stays one
// value; the tests expect the program to file its token under exactly service 'vemlo Desktop' and
// username device-token.
const std::string kAttributes = "service 'vemlo Desktop' username device-token";

Command lookup() { return shell("secret-tool lookup " + kAttributes); }
// Stores a secret the way a user of secret-tool would, without the program; printf %s writes it
// with no trailing newline and reads no % in it as a format.
void tool_store(const std::string& secret) {
  ASSERT_EQ(shell("printf %s " + shell_quoted(secret) + " | secret-tool store --label=x " + kAttributes).status, 0);
}

class SecretService : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = api::system_credential_store();
    (void)shell("secret-tool clear " + kAttributes);
  }
  std::shared_ptr<api::CredentialStore> store_;
};

TEST_F(SecretService, WhatTheProgramStoresReadsBackExactly) {
  // Plain text, doubled and trailing spaces, multibyte UTF-8 and a 4096-byte token, each of which
  // must come back byte for byte.
  const std::string tokens[] = {"vt_0123456789abcdef", "with  spaces ", "ünïcödé ☕ 🔑 токен", std::string(4096, 'k')};
  for (const auto& token : tokens) {
    ASSERT_TRUE(api::store_device_token(*store_, token)) << token;
    EXPECT_EQ(api::read_device_token(*store_), token);
    EXPECT_EQ(lookup().out, token);  // secret-tool finds it under the same names
  }
}

TEST_F(SecretService, ReadsWhatSecretToolStored) {
  tool_store("from the tool ü");
  EXPECT_EQ(api::read_device_token(*store_), "from the tool ü");
}

TEST_F(SecretService, ANewTokenReplacesTheOld) {
  ASSERT_TRUE(api::store_device_token(*store_, "first"));
  ASSERT_TRUE(api::store_device_token(*store_, "second"));
  EXPECT_EQ(api::read_device_token(*store_), "second");
  const Command all = shell("secret-tool search --all " + kAttributes);
  std::size_t items = 0;
  // Counts items by their "secret = " lines in the search --all output; starting the next find at
  // at + 1 steps past the match just counted, so two stored tokens would give 2.
  for (std::size_t at = all.out.find("secret = "); at != std::string::npos; at = all.out.find("secret = ", at + 1))
    ++items;
  EXPECT_EQ(items, 1u) << all.out;
}

TEST_F(SecretService, DeleteRemovesTheEntryAndIsSilentWhenThereIsNone) {
  ASSERT_TRUE(api::store_device_token(*store_, "tok"));
  api::delete_device_token(*store_);
  EXPECT_EQ(api::read_device_token(*store_), std::nullopt);
  EXPECT_NE(lookup().status, 0);
  // A second delete with no entry must pass silently, while the raw entry reports the missing item
  // as false from both remove and read.
  api::delete_device_token(*store_);
  const auto entry = api::token_entry(*store_);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->remove());
  EXPECT_FALSE(entry->read());
}

TEST_F(SecretService, AnEmptySecretIsNoToken) {
  tool_store("");
  const auto entry = api::token_entry(*store_);
  ASSERT_NE(entry, nullptr);
  // The raw entry hands back the empty secret as an empty string; only read_device_token turns it
  // into no token.
  EXPECT_EQ(entry->read(), std::string());
  EXPECT_EQ(api::read_device_token(*store_), std::nullopt);
}

TEST_F(SecretService, OnlyTheTokenEntryCounts) {
  ASSERT_EQ(shell("printf x | secret-tool store --label=x service 'vemlo Desktop' username someone-else").status, 0);
  ASSERT_EQ(shell("printf y | secret-tool store --label=x service 'vemlo' username device-token").status, 0);
  EXPECT_EQ(api::read_device_token(*store_), std::nullopt);
  ASSERT_TRUE(api::store_device_token(*store_, "tok"));
  api::delete_device_token(*store_);
  EXPECT_EQ(shell("secret-tool lookup service 'vemlo Desktop' username someone-else").out, "x");
}

}  // namespace

int main(int argc, char** argv) {
  support::enter_keyring_session(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
