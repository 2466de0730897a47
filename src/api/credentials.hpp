// The device token's home: one entry of the system's credential store
// (service "vemlo Desktop", user "device-token"), never a file of ours.
// The store is a port: the platform's layer in the program, an in-memory fake
// in tests (tests/support/fake_credentials.hpp).
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace api {

inline constexpr std::string_view kTokenService = "vemlo Desktop";
inline constexpr std::string_view kTokenUser = "device-token";

inline constexpr std::string_view kKeychainUnavailable = "The system keychain is not available.";
inline constexpr std::string_view kKeychainWriteFailed = "Could not store the token in the keychain: ";

// One credential. Every call acts on the store at once and keeps nothing.
// Failures carry the store's one-line description.
class CredentialEntry {
 public:
  virtual ~CredentialEntry() = default;
  [[nodiscard]] virtual std::expected<std::string, std::string> read() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> store(std::string_view secret) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> remove() = 0;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Touches no credential; null when the store is not available or refuses
  // the names.
  [[nodiscard]] virtual std::unique_ptr<CredentialEntry> entry(std::string_view service, std::string_view user) = 0;
};

// The platform's store: the Secret Service on Linux, Credential Manager on
// Windows. When no store answers, its entries fail at once.
[[nodiscard]] std::shared_ptr<CredentialStore> system_credential_store();

// The device token's entry, or null.
[[nodiscard]] std::unique_ptr<CredentialEntry> token_entry(CredentialStore& store);

// At start-up: the stored token; none when there is no entry, the read fails
// or the stored text is empty.
[[nodiscard]] std::optional<std::string> read_device_token(CredentialStore& store);

// At approval: failure is the message for the pairing ("The system keychain
// is not available." or "Could not store the token in the keychain: {}").
[[nodiscard]] std::expected<void, std::string> store_device_token(CredentialStore& store, std::string_view token);

// At disconnect: every failure is dropped.
void delete_device_token(CredentialStore& store);

}  // namespace api
