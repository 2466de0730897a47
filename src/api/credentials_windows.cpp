// The credential store on Windows: Credential Manager. The token entry is a
// generic credential whose target joins the service and user names
// ("vemlo Desktop:device-token"), with the user name as its user and the
// secret as UTF-8 bytes.
#include <windows.h>
#include <wincred.h>

#include <string>

#include "api/credentials.hpp"
#include "api/credentials_windows.hpp"
#include "win/error_text.hpp"
#include "win/wide.hpp"

namespace api {

namespace {

// The largest secret Windows 7 and later keep (MinGW's header still gives the
// older 512).
constexpr std::size_t kMaxSecretBytes = 5 * 512;

// The user's text for an error code.
std::string describe(DWORD code) {
  if (code == ERROR_NOT_FOUND) return "No credential is stored under this name.";
  std::string out = win::error_text(code);
  if (out.empty()) out = "Windows error " + std::to_string(code);
  return out;
}

class ManagerEntry : public CredentialEntry {
 public:
  ManagerEntry(std::wstring target, std::wstring user) : target_(std::move(target)), user_(std::move(user)) {}

  std::expected<std::string, std::string> read() override {
    PCREDENTIALW cred = nullptr;
    if (!::CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &cred)) return std::unexpected(describe(::GetLastError()));
    std::string secret(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize);
    ::CredFree(cred);
    return secret;
  }

  std::expected<void, std::string> store(std::string_view secret) override {
    // Windows refuses a longer secret; Wine would keep it. Say so the same way on both.
    if (secret.size() > kMaxSecretBytes)
      return std::unexpected("The token is longer than the " + std::to_string(kMaxSecretBytes) +
                             " bytes Credential Manager holds.");
    std::string bytes(secret);
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = target_.data();
    cred.UserName = user_.data();
    cred.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(bytes.data());
    cred.Persist = token_persistence(allowed_generic_persistence());
    if (cred.Persist == CRED_PERSIST_NONE)
      return std::unexpected(std::string("This computer's policy allows no saved credentials."));
    if (!::CredWriteW(&cred, 0)) return std::unexpected(describe(::GetLastError()));
    return {};
  }

  std::expected<void, std::string> remove() override {
    if (!::CredDeleteW(target_.c_str(), CRED_TYPE_GENERIC, 0)) return std::unexpected(describe(::GetLastError()));
    return {};
  }

 private:
  std::wstring target_;
  std::wstring user_;
};

class CredentialManager : public CredentialStore {
 public:
  std::unique_ptr<CredentialEntry> entry(std::string_view service, std::string_view user) override {
    if (service.empty() || user.empty()) return nullptr;
    if (service.find('\0') != std::string_view::npos || user.find('\0') != std::string_view::npos) return nullptr;
    std::wstring target = win::widen(service) + L":" + win::widen(user);
    if (target.size() > CRED_MAX_GENERIC_TARGET_NAME_LENGTH) return nullptr;
    return std::make_unique<ManagerEntry>(std::move(target), win::widen(user));
  }
};

}  // namespace

DWORD token_persistence(DWORD allowed) {
  return allowed < CRED_PERSIST_LOCAL_MACHINE ? allowed : CRED_PERSIST_LOCAL_MACHINE;
}

DWORD allowed_generic_persistence() {
  DWORD allowed[CRED_TYPE_MAXIMUM] = {};
  if (!::CredGetSessionTypes(CRED_TYPE_MAXIMUM, allowed)) return CRED_PERSIST_NONE;
  return allowed[CRED_TYPE_GENERIC];
}

std::shared_ptr<CredentialStore> system_credential_store() { return std::make_shared<CredentialManager>(); }

}  // namespace api
