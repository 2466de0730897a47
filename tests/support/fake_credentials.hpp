// An in-memory credential store for tests, recording every call in order.
// Thread-safe. `available = false` makes it refuse every entry, as a system
// without a keyring does; `fail_writes` makes stores fail with `failure`.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api/credentials.hpp"

namespace fake {

// Keys join service and user with a slash. Each entry it hands out holds a reference back to this
// store, so the store must outlive every entry.
class Credentials : public api::CredentialStore {
 public:
  bool available = true;
  bool fail_writes = false;
  std::string failure = "write refused";
  std::function<void()> on_call;  // runs at the start of every entry call

  std::unique_ptr<api::CredentialEntry> entry(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mutex_);
    log_.push_back("open");
    // "open" is logged even when the store refuses, before the null entry is returned.
    if (!available) return nullptr;
    return std::make_unique<Entry>(*this, std::string(service) + "/" + std::string(user));
  }

  // Reads the map directly and logs nothing, so checking a secret does not disturb the call order
  // a test asserts on. The defaults name the token's entry.
  std::optional<std::string> secret(std::string_view service = api::kTokenService,
                                    std::string_view user = api::kTokenUser) const {
    std::lock_guard lock(mutex_);
    const auto it = secrets_.find(std::string(service) + "/" + std::string(user));
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  // Seeds the token's entry without logging a call.
  void put(std::string value) {
    std::lock_guard lock(mutex_);
    secrets_[std::string(api::kTokenService) + "/" + std::string(api::kTokenUser)] = std::move(value);
  }
  // "open", "read", "store", "remove" in the order they came.
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  class Entry : public api::CredentialEntry {
   public:
    Entry(Credentials& owner, std::string key) : owner_(owner), key_(std::move(key)) {}
    std::expected<std::string, std::string> read() override {
      // begin takes and releases the store's lock itself, so it must come before this lock: the
      // mutex is not recursive.
      owner_.begin("read");
      std::lock_guard lock(owner_.mutex_);
      const auto it = owner_.secrets_.find(key_);
      if (it == owner_.secrets_.end()) return std::unexpected(std::string("no entry"));
      return it->second;
    }
    std::expected<void, std::string> store(std::string_view secret) override {
      owner_.begin("store");
      std::lock_guard lock(owner_.mutex_);
      // A refused write is still logged as "store" and leaves any earlier secret in place.
      if (owner_.fail_writes) return std::unexpected(owner_.failure);
      owner_.secrets_[key_] = std::string(secret);
      return {};
    }
    std::expected<void, std::string> remove() override {
      owner_.begin("remove");
      std::lock_guard lock(owner_.mutex_);
      // Removing a key that is not there fails with the same message a read of it gives.
      if (owner_.secrets_.erase(key_) == 0) return std::unexpected(std::string("no entry"));
      return {};
    }

   private:
    Credentials& owner_;
    std::string key_;
  };

  void begin(const char* what) {
    // The hook runs before the lock is taken, so it may call secret() or log() without
    // deadlocking.
    if (on_call) on_call();
    std::lock_guard lock(mutex_);
    log_.push_back(what);
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::string> secrets_;
  std::vector<std::string> log_;
};

}  // namespace fake
