/*
 * Checks a package against a minisign signature with libsodium. The key and the signature arrive
 * as base64 of whole files; each is decoded, split into lines, and its payload line decoded again
 * and cut into algorithm tag, key id and Ed25519 data. verify_minisign then requires matching key
 * ids, checks the signature over the package or over its BLAKE2b digest in the prehashed form, and
 * finally checks the global signature over the signature bytes followed by the trusted comment
 * text.
 */
#include "updater/minisign.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <sodium.h>

namespace updater {

namespace {

// Both key and signature carry an id of this length, so a signature made with another key is told
// apart before any cryptography.
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> key_id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdBytes> key_id;
  std::array<unsigned char, crypto_sign_BYTES> signature;
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, crypto_sign_BYTES> global_signature;
};

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Room for the largest possible result: every four characters give at most three bytes, plus
  // three spare; len then gives the real size.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

// The file's lines without their line ends ("\n" or "\r\n"); one final line
// end is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto at = text.find('\n');
    auto line = text.substr(0, at);
    // Strips one carriage return so "\r\n" files split like "\n" ones; a text ending in "\n" gives
    // no empty last line, since the loop stops once nothing is left.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return out;
}

// The base64 of a whole file, decoded to its text.
std::optional<std::string> file_text(std::string_view b64) {
  auto bytes = from_base64(b64);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

Result<PublicKey> read_public_key(std::string_view b64) {
  const auto text = file_text(b64);
  if (!text) return fail("the update public key is not valid base64");
  const auto lines = lines_of(*text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
    return fail("the update public key is not a minisign public key");
  const auto raw = from_base64(lines[1]);
  // The payload is 2 tag bytes, 8 key-id bytes and the 32-byte key, 42 bytes in all, and must
  // begin with "Ed".
  if (!raw || raw->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return fail("the update public key is not a minisign Ed25519 public key");
  }
  PublicKey k;
  std::copy_n(raw->begin() + 2, kKeyIdBytes, k.key_id.begin());
  std::copy_n(raw->begin() + 2 + kKeyIdBytes, k.key.size(), k.key.begin());
  return k;
}

Result<Signature> read_signature(std::string_view b64) {
  constexpr std::string_view kBad = "the update's signature is not a minisign signature";
  const auto text = file_text(b64);
  if (!text) return fail("the update's signature is not valid base64");
  const auto lines = lines_of(*text);
  // Exactly four lines are allowed: untrusted comment, signature payload, trusted comment and
  // global signature; any extra non-empty line refuses the file.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail(std::string(kBad));
  }
  const auto raw = from_base64(lines[1]);
  // 2 tag bytes, 8 key-id bytes and a 64-byte Ed25519 signature make 74 bytes.
  if (!raw || raw->size() != 2 + kKeyIdBytes + crypto_sign_BYTES) return fail(std::string(kBad));
  Signature s;
  if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    s.prehashed = false;
  } else if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    s.prehashed = true;
  } else {
    return fail("the update's signature uses an unknown algorithm");
  }
  std::copy_n(raw->begin() + 2, kKeyIdBytes, s.key_id.begin());
  std::copy_n(raw->begin() + 2 + kKeyIdBytes, crypto_sign_BYTES, s.signature.begin());
  // Only the text after the prefix is kept, because the global signature covers that text and not
  // the whole line.
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  const auto global = from_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return fail(std::string(kBad));
  std::copy_n(global->begin(), crypto_sign_BYTES, s.global_signature.begin());
  return s;
}

// As minisign prints key ids: the stored little-endian bytes, most significant first.
std::string key_id_text(const std::array<unsigned char, kKeyIdBytes>& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out += kHex[*it >> 4];
    out += kHex[*it & 0xF];
  }
  return out;
}

}  // namespace

Result<void> verify_minisign(std::span<const unsigned char> bytes, std::string_view signature_b64,
                             std::string_view public_key_b64) {
  // sodium_init returns 1 when the library is already started, so only a negative value is a
  // failure and calling it on every check is allowed.
  if (sodium_init() < 0) return fail("the signature library could not start");
  auto key = read_public_key(public_key_b64);
  if (!key) return std::unexpected(key.error());
  auto sig = read_signature(signature_b64);
  if (!sig) return std::unexpected(sig.error());
  // Compared before any signature check, so a package signed with another key gets a message
  // naming both ids.
  if (sig->key_id != key->key_id) {
    return fail("the update was signed with key " + key_id_text(sig->key_id) + ", not with the trusted key " +
                key_id_text(key->key_id));
  }
  int ok = -1;
  if (sig->prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest;
    // An unkeyed 64-byte BLAKE2b digest of the package is the message that the prehashed form
    // signs.
    crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(sig->signature.data(), digest.data(), digest.size(), key->key.data());
  } else {
    ok = crypto_sign_verify_detached(sig->signature.data(), bytes.data(), bytes.size(), key->key.data());
  }
  if (ok != 0) return fail("the update's signature does not match its package");
  // The global signature covers the 64 signature bytes followed by the trusted comment text, so a
  // comment edited after signing fails here.
  std::vector<unsigned char> global(sig->signature.begin(), sig->signature.end());
  global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
  if (crypto_sign_verify_detached(sig->global_signature.data(), global.data(), global.size(), key->key.data()) != 0) {
    return fail("the trusted comment of the update's signature does not verify");
  }
  return {};
}

}  // namespace updater
