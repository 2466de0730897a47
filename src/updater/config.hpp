// The shipped update settings: where releases come from and the key their
// packages are signed with. Both are build settings (src/updater's
// CMakeLists.txt), so a release owner builds with their own host and key;
// tests build the updater with their own.
#pragma once

#include <string>
#include <string_view>

namespace updater {

// The release host, reached over https only.
extern const std::string_view kReleaseHost;
// Named in the "Update failed" text as the other way to the new version.
inline constexpr std::string_view kWebDomain = "vemlo.app";
// base64 of the two-line minisign public key file.
extern const std::string_view kPublicKey;
// How the Windows installer runs: a progress window, no questions.
inline constexpr std::string_view kInstallMode = "passive";

// The stable channel's one endpoint and the beta channel's.
[[nodiscard]] std::string stable_endpoint();
[[nodiscard]] std::string beta_endpoint();

// This build's "{{target}}" and "{{arch}}".
[[nodiscard]] std::string_view build_target();
[[nodiscard]] std::string_view build_arch();

}  // namespace updater
