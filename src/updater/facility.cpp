/*
 * Checks one channel's release endpoints and fetches its packages. build parses the running
 * version once; check tries each endpoint in order through check_endpoint, which fetches the
 * release file with get, reads it with read_manifest and compares its version with the running
 * one. download fetches the offered package and returns its bytes only after verify accepts them;
 * both requests use the configured proxies.
 */
#include "updater/facility.hpp"

#include "updater/http.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"

namespace updater {

namespace {

// A release file is a few hundred bytes; anything near this is no release file.
constexpr std::size_t kMaxManifestBytes = std::size_t{1} * 1024 * 1024;

// Each search resumes after the inserted text, so a replacement that itself contains the
// placeholder is not replaced again and the loop ends.
void replace_all(std::string& text, std::string_view what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// get returns any status as a response, so each caller turns statuses outside 200 to 299 into its
// own error here.
bool success(long status) { return status >= 200 && status <= 299; }

}  // namespace

std::string fill_endpoint(std::string endpoint, const std::string& target, const std::string& arch) {
  replace_all(endpoint, "{{target}}", target);
  replace_all(endpoint, "{{arch}}", arch);
  return endpoint;
}

Result<Facility> Facility::build(Config config) {
  if (config.endpoints.empty()) return fail("no update endpoint is configured");
  auto current = parse_version(config.current_version);
  if (!current) return fail("the running version \"" + config.current_version + "\" is no semantic version");
  return Facility(std::move(config), std::move(*current));
}

Result<std::optional<Update>> Facility::check() const {
  // build refuses an empty endpoint list, so the loop runs at least once and last holds a real
  // error when reached.
  Error last;
  for (const auto& endpoint : config_.endpoints) {
    auto r = check_endpoint(fill_endpoint(endpoint, config_.target, config_.arch));
    // Any answer, including "nothing newer", ends the search; only a failure moves on to the next
    // endpoint.
    if (r) return r;
    last = std::move(r.error());
  }
  return std::unexpected(std::move(last));
}

Result<std::optional<Update>> Facility::check_endpoint(const std::string& endpoint) const {
  auto response = get({.url = endpoint,
                       .accept = "application/json",
                       .max_bytes = kMaxManifestBytes,
                       .proxies = config_.proxies.get()});
  if (!response) return std::unexpected(response.error());
  if (!success(response->status)) {
    return fail("Release file request failed with status: " + std::to_string(response->status));
  }
  auto manifest =
      read_manifest(std::string_view(reinterpret_cast<const char*>(response->body.data()), response->body.size()));
  if (!manifest) return std::unexpected(manifest.error());
  const auto offered = parse_version(manifest->version);
  if (!offered) return fail("the release file's version \"" + manifest->version + "\" is no semantic version");
  // An equal or older offer counts as no update, e.g. running 1.4.0 and offered 1.4.0.
  if (precedence(*offered, current_) <= 0) return std::optional<Update>{};
  // The key joins target and arch with a dash, e.g. linux and x86_64 give linux-x86_64; a newer
  // release without it is an error, not a silent skip.
  const std::string platform = config_.target + "-" + config_.arch;
  const auto entry = manifest->platforms.find(platform);
  if (entry == manifest->platforms.end()) {
    return fail("the release " + manifest->version + " has no package for " + platform);
  }
  return std::optional<Update>(Update{
      .version = manifest->version,
      .notes = manifest->notes,
      .pub_date = manifest->pub_date,
      .url = entry->second.url,
      .signature = entry->second.signature,
  });
}

Result<Bytes> Facility::download(const Update& update) const {
  auto response = get({.url = update.url,
                       .accept = "application/octet-stream",
                       .max_bytes = kMaxPackageBytes,
                       .proxies = config_.proxies.get()});
  if (!response) return std::unexpected(response.error());
  if (!success(response->status)) {
    return fail("Download request failed with status: " + std::to_string(response->status));
  }
  // A failed signature check discards the downloaded bytes.
  if (auto ok = verify(update, response->body); !ok) return std::unexpected(ok.error());
  return std::move(response->body);
}

Result<void> Facility::verify(const Update& update, std::span<const unsigned char> bytes) const {
  return verify_minisign(bytes, update.signature, config_.public_key);
}

}  // namespace updater
