// The shipped update settings: where releases come from and the key their
// packages are signed with. Tests build the updater with their own.
#pragma once

#include <string>
#include <string_view>

namespace updater {

// The release host, reached over https only.
inline constexpr std::string_view kReleaseHost = "releases.vemlo.app";
// Named in the "Update failed" text as the other way to the new version.
inline constexpr std::string_view kWebDomain = "vemlo.app";
// base64 of the two-line minisign public key file (key id CD7877D95FD3EC51).
inline constexpr std::string_view kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQ0Q3ODc3RDk1RkQzRUM1MQpSV1JSN05OZjJYZDR6V0F6aTBrUWd6QVNUbG9E"
    "ZFhmZlFRQjJnYktJNWdoSjZuR2xQeDhncU9Xcwo=";
// How the Windows installer runs: a progress window, no questions.
inline constexpr std::string_view kInstallMode = "passive";

// The stable channel's one endpoint and the beta channel's.
[[nodiscard]] std::string stable_endpoint();
[[nodiscard]] std::string beta_endpoint();

// This build's "{{target}}" and "{{arch}}".
[[nodiscard]] std::string_view build_target();
[[nodiscard]] std::string_view build_arch();

}  // namespace updater
