/*
 * Tests verify_minisign against signatures made by a ReleaseKit. They cover the shape of the
 * shipped public key, acceptance of both the prehashed and the legacy form, and a refusal with a
 * clear text for each kind of change to the package, signature or key. Keys and signatures travel
 * as base64 of the whole minisign file. The helpers lines and join decode such a value into its
 * text lines and encode edited lines back, so a test can alter a single field. Two kits provide a
 * trusted key and a foreign one.
 */
#include <gtest/gtest.h>

#include "release_kit.hpp"
#include "support/temp_dir.hpp"
#include "updater/config.hpp"
#include "updater/minisign.hpp"

namespace {

using support::bytes_of;
using support::from_base64;
using support::to_base64;

class Minisign : public testing::Test {
 protected:
  support::TempDir dir;
  support::ReleaseKit kit{dir / "kit"};
  support::ReleaseKit other{dir / "other"};
  // The explicit length keeps the bytes that follow the embedded NUL, which a plain C string would
  // cut off.
  const std::string package = std::string(
      "\x7f"
      "ELF new program\0 with a NUL",
      27);
};

// The lines of a base64-encoded key or signature file, for edits.
std::vector<std::string> lines(const std::string& b64) {
  // The text is split on '\n' only, so a final newline yields no empty last line, and a '\r'
  // before a newline stays part of its line.
  std::vector<std::string> out;
  std::string text = from_base64(b64);
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}
// Every line, the last included, gets a '\n' before the text is re-encoded, which undoes lines for
// files that end in a newline.
std::string join(const std::vector<std::string>& l) {
  std::string text;
  for (const auto& s : l) text += s + "\n";
  return to_base64(text);
}

TEST_F(Minisign, TheShippedKeyIsAMinisignPublicKeyFile) {
  EXPECT_EQ(updater::kPublicKey.size(), 152u);
  // Only the shape is checked: the decoded text must begin with the public key comment line and
  // the expected start of the key line.
  const auto text = from_base64(updater::kPublicKey);
  EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key CD7877D95FD3EC51\nRWR")) << text;
  // Any signature is read against it: a wrong key id, not a malformed key.
  const auto r = updater::verify_minisign(bytes_of(package), kit.sign(package), updater::kPublicKey);
  // A kit's key differs from the shipped one, so the refusal must be about the key id; that shows
  // the shipped key itself was read.
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.ends_with("not with the trusted key CD7877D95FD3EC51")) << r.error().message;
}

TEST_F(Minisign, AcceptsWhatTheToolSignsInBothForms) {
  for (bool legacy : {false, true}) {
    const auto sig = kit.sign(package, legacy);
    // The decoded signature line starts with "Ed" when the bytes themselves were signed and "ED"
    // when their hash was.
    EXPECT_EQ(from_base64(lines(sig).at(1)).substr(0, 2), legacy ? "Ed" : "ED");
    const auto r = updater::verify_minisign(bytes_of(package), sig, kit.public_key());
    EXPECT_TRUE(r) << (legacy ? "legacy: " : "prehashed: ") << r.error().message;
  }
  // An empty package must verify as well.
  EXPECT_TRUE(updater::verify_minisign({}, kit.sign(""), kit.public_key()));
}

TEST_F(Minisign, RefusesEveryChangeWithAClearText) {
  for (bool legacy : {false, true}) {
    // Each edit below changes one line of this signature. The trusted comment on the third line is
    // covered by the global signature, the first line is not covered by anything, and '\r' line
    // ends must be accepted.
    const auto sig = kit.sign(package, legacy, "timestamp:1 file:vemlo-desktop");
    auto flipped = bytes_of(package);
    flipped[5] ^= 0x01;
    auto comment = lines(sig);
    comment[2] = "trusted comment: timestamp:1 file:other";
    auto untrusted = lines(sig);
    untrusted[0] = "untrusted comment: anything at all";
    auto crlf = lines(sig);
    for (auto& l : crlf) l += "\r";
    struct Case {
      const char* name;
      std::vector<unsigned char> bytes;
      std::string signature;
      std::string key;
      const char* error;  // none: accepted
    };
    // Messages are compared as prefixes because some of them go on; the wrong-key text, for
    // example, continues with the key ids.
    const Case cases[] = {
        {"flipped byte", flipped, sig, kit.public_key(), "the update's signature does not match its package"},
        {"shorter package", bytes_of(package.substr(1)), sig, kit.public_key(),
         "the update's signature does not match its package"},
        {"wrong key", bytes_of(package), sig, other.public_key(), "the update was signed with key "},
        {"changed trusted comment", bytes_of(package), join(comment), kit.public_key(),
         "the trusted comment of the update's signature does not verify"},
        {"untrusted comment is free", bytes_of(package), join(untrusted), kit.public_key(), nullptr},
        {"CRLF line ends", bytes_of(package), join(crlf), kit.public_key(), nullptr},
        {"garbage signature", bytes_of(package), "not base64!", kit.public_key(),
         "the update's signature is not valid base64"},
        {"garbage lines", bytes_of(package), to_base64("a\nb\nc\nd\n"), kit.public_key(),
         "the update's signature is not a minisign signature"},
        {"signature file as key", bytes_of(package), sig, sig, "the update public key is not a minisign public key"},
        {"garbage key", bytes_of(package), sig, "@@@", "the update public key is not valid base64"},
    };
    for (const auto& c : cases) {
      const auto r = updater::verify_minisign(c.bytes, c.signature, c.key);
      if (!c.error) {
        EXPECT_TRUE(r) << c.name << ": " << r.error().message;
        continue;
      }
      ASSERT_FALSE(r) << c.name;
      EXPECT_TRUE(r.error().message.starts_with(c.error)) << c.name << ": " << r.error().message;
    }
  }
}

TEST_F(Minisign, RefusesAnUnknownAlgorithmAndAKeyIdOfAnotherKey) {
  auto sig = lines(kit.sign(package));
  auto raw = from_base64(sig[1]);
  // Byte 1 is the second letter of the algorithm marker, so "EX" must be refused as unknown.
  raw[1] = 'X';
  sig[1] = to_base64(raw);
  auto r = updater::verify_minisign(bytes_of(package), join(sig), kit.public_key());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "the update's signature uses an unknown algorithm");

  // The other key's signature with this key's id: the key id matches, the signature does not.
  auto foreign = lines(other.sign(package));
  auto foreign_raw = from_base64(foreign[1]);
  // The key id sits in bytes 2 to 9 of both the decoded key line and the decoded signature line.
  // Copying the trusted id into the foreign signature gets it past the id check, so only the
  // signature itself can fail.
  const auto own_id = from_base64(lines(kit.public_key()).at(1)).substr(2, 8);
  foreign_raw.replace(2, 8, own_id);
  foreign[1] = to_base64(foreign_raw);
  r = updater::verify_minisign(bytes_of(package), join(foreign), kit.public_key());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "the update's signature does not match its package");
}

}  // namespace
