// The credential store on Linux: the Secret Service through libsecret.
// Entries carry the attributes service and username under the schema below,
// so `secret-tool lookup service 'vemlo Desktop' username device-token`
// finds what the program stored, and the program finds what it stored.
#include <libsecret/secret.h>

#include "api/credentials.hpp"

namespace api {

namespace {

const SecretSchema kSchema = {"com.plimsode.vemlo-desktop",
                              SECRET_SCHEMA_DONT_MATCH_NAME,
                              {
                                  {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

constexpr const char* kNoCredential = "No credential is stored under this name.";

std::string take_message(GError* error, const char* fallback) {
  if (error == nullptr) return fallback;
  std::string message = error->message != nullptr ? error->message : fallback;
  g_error_free(error);
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  return message;
}

// Only a bus that is already there counts: without one, GLib would launch a
// private bus (and with it a keyring that asks for a password) rather than
// fail. An address of "disabled:" or none at all means no store.
bool session_bus_present() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) {
    g_clear_error(&error);
    return false;
  }
  const bool present = !g_str_has_prefix(address, "autolaunch:") && !g_str_has_prefix(address, "disabled:");
  g_free(address);
  return present;
}

class SecretEntry : public CredentialEntry {
 public:
  SecretEntry(std::string_view service, std::string_view user) : service_(service), user_(user) {}

  std::expected<std::string, std::string> read() override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&kSchema, nullptr, &error, "service", service_.c_str(), "username",
                                                user_.c_str(), nullptr);
    if (secret == nullptr) return std::unexpected(take_message(error, kNoCredential));
    std::string out(secret);
    secret_password_free(secret);
    return out;
  }

  std::expected<void, std::string> store(std::string_view secret) override {
    const std::string text(secret);
    GError* error = nullptr;
    const gboolean ok =
        secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, service_.c_str(), text.c_str(), nullptr, &error,
                                   "service", service_.c_str(), "username", user_.c_str(), nullptr);
    if (!ok) return std::unexpected(take_message(error, "The secret service refused the credential."));
    return {};
  }

  std::expected<void, std::string> remove() override {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(&kSchema, nullptr, &error, "service", service_.c_str(),
                                                        "username", user_.c_str(), nullptr);
    if (!removed) return std::unexpected(take_message(error, kNoCredential));
    return {};
  }

 private:
  std::string service_;
  std::string user_;
};

class SecretService : public CredentialStore {
 public:
  std::unique_ptr<CredentialEntry> entry(std::string_view service, std::string_view user) override {
    if (service.find('\0') != std::string_view::npos || user.find('\0') != std::string_view::npos) return nullptr;
    if (!session_bus_present()) return nullptr;
    return std::make_unique<SecretEntry>(service, user);
  }
};

}  // namespace

std::shared_ptr<CredentialStore> system_credential_store() { return std::make_shared<SecretService>(); }

}  // namespace api
