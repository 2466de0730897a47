/*
 * Reads, stores and deletes the device token, each call opening a fresh entry through token_entry,
 * so nothing is held between calls.
 */
#include "api/credentials.hpp"

namespace api {

std::unique_ptr<CredentialEntry> token_entry(CredentialStore& store) { return store.entry(kTokenService, kTokenUser); }

std::optional<std::string> read_device_token(CredentialStore& store) {
  const auto entry = token_entry(store);
  if (!entry) return std::nullopt;
  auto secret = entry->read();
  // An empty stored text counts as no token, the same as a failed read.
  if (!secret || secret->empty()) return std::nullopt;
  return std::move(*secret);
}

std::expected<void, std::string> store_device_token(CredentialStore& store, std::string_view token) {
  const auto entry = token_entry(store);
  if (!entry) return std::unexpected(std::string(kKeychainUnavailable));
  // The store's own description follows the fixed prefix.
  if (auto r = entry->store(token); !r) return std::unexpected(std::string(kKeychainWriteFailed) + r.error());
  return {};
}

void delete_device_token(CredentialStore& store) {
  // A missing entry or a failed removal is silently dropped.
  if (const auto entry = token_entry(store)) (void)entry->remove();
}

}  // namespace api
