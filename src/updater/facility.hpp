// The updater facility: asks an endpoint for its release file, decides
// whether it offers something newer than the running version, downloads the
// package and verifies it against the trusted minisign key.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/proxy.hpp"
#include "updater/error.hpp"
#include "updater/semver.hpp"

namespace updater {

// What the facility is built from: the shipped configuration, or a test's.
struct Config {
  std::vector<std::string> endpoints;  // tried in order; "{{target}}" and "{{arch}}" are filled in
  std::string public_key;              // base64 of a minisign public key file
  std::string current_version;         // the running program's version
  std::string target;                  // "linux", "windows"
  std::string arch;                    // "x86_64"
  // The desktop's proxy settings, handed in by the shell; none: the
  // environment's variables, as libcurl reads them.
  std::shared_ptr<const net::ProxyResolver> proxies;
};

// One offered update: what the release file said, for this platform.
struct Update {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // the package
  std::string signature;  // base64 of its .minisig file
};

using Bytes = std::vector<unsigned char>;

// Packages are refused beyond this size.
inline constexpr std::size_t kMaxPackageBytes = std::size_t{512} * 1024 * 1024;

// Built for one channel's endpoints (the stable channel's, or the beta's).
class Facility {
 public:
  // Fails on an empty endpoint list or a running version that is no version.
  [[nodiscard]] static Result<Facility> build(Config config);

  // None when the release file offers nothing newer than the running version.
  [[nodiscard]] Result<std::optional<Update>> check() const;

  // The package bytes, verified against the update's signature.
  [[nodiscard]] Result<Bytes> download(const Update& update) const;

  [[nodiscard]] Result<void> verify(const Update& update, std::span<const unsigned char> bytes) const;

 private:
  explicit Facility(Config config, Version current) : config_(std::move(config)), current_(std::move(current)) {}

  [[nodiscard]] Result<std::optional<Update>> check_endpoint(const std::string& endpoint) const;

  Config config_;
  Version current_;
};

// "{{target}}" and "{{arch}}" in the text replaced, wherever they stand.
[[nodiscard]] std::string fill_endpoint(std::string endpoint, const std::string& target, const std::string& arch);

}  // namespace updater
