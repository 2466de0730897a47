/*
 * Checks the application context built by generate_context, the content security policy derived
 * from it and the embedded page assets. The assets are stored compressed with their expanded size.
 * find_asset maps an exact path to an asset, and decompress expands it, refusing bad bytes or a
 * size mismatch. The policy's script hash is checked against a SHA-256 worked out here over the
 * bytes the page actually serves.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <string_view>

#include "common/version.hpp"
#include "shell/assets.hpp"
#include "shell/config.hpp"

namespace {

// A script's source in a content policy, "'sha256-<base64>'" over its bytes,
// worked out here apart from the page embedder that writes the program's.
std::string sha256_source(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // sodium_base64_ENCODED_LEN counts the trailing nul, so the buffer fits the padded text and its
  // terminator. The original variant uses "+", "/" and "=" padding, as the expected values below
  // show.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

// Pins the app's identity, window geometry and update settings. The window starts invisible, and
// the updater endpoint keeps its {{target}} and {{arch}} placeholders unexpanded.
TEST(Config, IdentityAndWindow) {
  const auto c = shell::generate_context();
  EXPECT_EQ(c.product_name, "vemlo Desktop");
  EXPECT_EQ(c.version, kVersion);
  EXPECT_EQ(c.identifier, "com.plimsode.vemlo-desktop");
  EXPECT_EQ(c.description.size(), 70u);
  EXPECT_EQ(c.package_name, "vemlo-desktop");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.page, "index.html");
  EXPECT_EQ(c.window.title, "vemlo");
  EXPECT_EQ(std::make_pair(c.window.width, c.window.height), std::make_pair(440, 720));
  EXPECT_EQ(std::make_pair(c.window.min_width, c.window.min_height), std::make_pair(380, 480));
  EXPECT_EQ(c.window.background_rgb, 0x22262Eu);
  EXPECT_FALSE(c.window.visible);
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  EXPECT_TRUE(c.updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/vemlo/desktop/releases/v2/{{target}}/{{arch}}/latest.json"));
  EXPECT_EQ(c.updater.public_key.size(), 152u);
  EXPECT_EQ(c.updater.windows_install_mode, "passive");
}

// build_context must yield the same policy and identifier as generate_context.
TEST(Config, BuiltOnItsOwnThreadIsTheSame) {
  const auto a = shell::generate_context();
  const auto b = shell::build_context();
  EXPECT_EQ(shell::content_security_policy(a), shell::content_security_policy(b));
  EXPECT_EQ(a.identifier, b.identifier);
}

// The hashes in script_hashes follow 'self' in script-src, and the directives keep this fixed
// order.
TEST(Config, PolicyDirectivesInOrderWithTheScriptHash) {
  auto c = shell::generate_context();
  c.script_hashes = {"'sha256-AAAA'"};
  EXPECT_EQ(shell::content_security_policy(c),
            "default-src 'self'; script-src 'self' 'sha256-AAAA'; "
            "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; font-src https://fonts.gstatic.com; "
            "img-src 'self' data:; connect-src ipc: http://ipc.localhost");
}

// Pins the helper to fixed outputs, so the asset check below cannot pass merely because the helper
// itself is wrong.
TEST(Config, Sha256SourceIsBase64OfTheDigest) {
  EXPECT_EQ(sha256_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

// The page loads renderer.js and has no inline style element. The single script hash matches the
// decompressed script, the bytes actually served.
TEST(Assets, TwoEntriesServedDecompressedAndHashed) {
  const shell::Asset* html = shell::find_asset("/index.html");
  const shell::Asset* js = shell::find_asset("/renderer.js");
  ASSERT_TRUE(html && js);
  EXPECT_STREQ(html->mime, "text/html");
  EXPECT_STREQ(js->mime, "text/javascript");
  const auto page = shell::decompress(*html);
  const auto script = shell::decompress(*js);
  ASSERT_TRUE(page && script);
  EXPECT_NE(page->find("renderer.js"), std::string::npos);
  EXPECT_EQ(page->find("<style"), std::string::npos);
  // The policy's one hash source is the one of the bytes served.
  const auto c = shell::generate_context();
  ASSERT_EQ(c.script_hashes.size(), 1u);
  EXPECT_EQ(c.script_hashes[0], sha256_source(*script));
}

// Lookup is an exact, case-sensitive match: no root default, no missing or trailing slash, no ".."
// resolution.
TEST(Assets, OnlyTheTwoPaths) {
  for (const char* p : {"/", "index.html", "/index.htm", "/renderer.js/", "/../index.html", "/INDEX.HTML"}) {
    EXPECT_EQ(shell::find_asset(p), nullptr) << p;
  }
}

// Bytes that are not valid compressed data decompress to nothing rather than to partial text.
TEST(Assets, CorruptBytesAreNotServed) {
  const unsigned char junk[] = {1, 2, 3, 4, 5};
  const shell::Asset bad{"/x", "text/plain", junk, sizeof junk, 10};
  EXPECT_FALSE(shell::decompress(bad));
  // A stored size that does not match what the bytes expand to is refused too.
  shell::Asset wrong = *shell::find_asset("/index.html");
  // One byte more than the real expanded size is enough for decompress to refuse the asset.
  wrong.served_size += 1;
  EXPECT_FALSE(shell::decompress(wrong));
}

}  // namespace
