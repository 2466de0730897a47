// minisign signatures, verified with libsodium.
//
// Both texts come base64-encoded whole, as release tooling hands them around:
// the public key is the base64 of the two-line key file ("untrusted comment:"
// line, then the base64 of "Ed" + key id + Ed25519 key), the signature the
// base64 of the four-line .minisig file (untrusted comment; "Ed" or "ED" + key
// id + signature; "trusted comment:" line; the global signature over the
// signature and the trusted comment's text).
#pragma once

#include <span>
#include <string_view>

#include "updater/error.hpp"

namespace updater {

// Succeeds only when the key id matches, the signature over the bytes holds
// (legacy "Ed": the bytes themselves; prehashed "ED": their BLAKE2b-512) and
// the global signature holds, so a changed trusted comment is refused too.
[[nodiscard]] Result<void> verify_minisign(std::span<const unsigned char> bytes, std::string_view signature_b64,
                                           std::string_view public_key_b64);

}  // namespace updater
