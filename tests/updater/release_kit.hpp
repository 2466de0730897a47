// A minisign key pair made by Debian's minisign tool in the test's own folder,
// and signatures of packages made with it, both in the base64 forms that
// release files and the updater's settings carry.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

namespace support {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

inline std::string from_base64(std::string_view b64) {
  std::string out(b64.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), b64.data(), b64.size(), nullptr, &len,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    ADD_FAILURE() << "not base64";
  }
  out.resize(len);
  return out;
}

inline std::vector<unsigned char> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

#ifdef _WIN32
// A Windows test program cannot start the build machine's minisign tool: the
// same files are made here with libsodium, as that tool lays them out (an
// 8-byte key id; "Ed" signs the bytes, "ED" their BLAKE2b-512 hash; the global
// signature covers the signature and the trusted comment).
class ReleaseKit {
 public:
  explicit ReleaseKit(const std::filesystem::path&) {
    if (sodium_init() < 0) ADD_FAILURE() << "libsodium did not start";
    crypto_sign_keypair(public_key_, secret_key_);
    randombytes_buf(key_id_, sizeof key_id_);
  }

  std::string public_key() const {
    const std::string key = "Ed" + bytes(key_id_) + bytes(public_key_);
    return to_base64("untrusted comment: minisign public key\n" + to_base64(key) + "\n");
  }

  std::string sign(std::string_view package, bool legacy = false, const std::string& trusted = "release") const {
    std::string message(package);
    if (!legacy) {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                         nullptr, 0);
      message = bytes(hash);
    }
    const std::string signature = sign_bytes(message);
    const std::string global = sign_bytes(signature + trusted);
    return to_base64("untrusted comment: signature from minisign secret key\n" +
                     to_base64(std::string(legacy ? "Ed" : "ED") + bytes(key_id_) + signature) +
                     "\ntrusted comment: " + trusted + "\n" + to_base64(global) + "\n");
  }

 private:
  template <std::size_t N>
  static std::string bytes(const unsigned char (&b)[N]) {
    return std::string(reinterpret_cast<const char*>(b), N);
  }
  std::string sign_bytes(const std::string& message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_key_);
    return bytes(sig);
  }

  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
  unsigned char key_id_[8];
};
#else
class ReleaseKit {
 public:
  // Every path is the test's own temporary folder, never outside input.
  explicit ReleaseKit(std::filesystem::path folder) : dir_(std::move(folder)) {
    std::filesystem::create_directories(dir_);
    const std::string cmd = "minisign -G -W -q -p '" + (dir_ / "key.pub").string() + "' -s '" +
                            (dir_ / "key.sec").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "minisign could not make a key pair (Debian: minisign)";
  }

  std::string public_key() const { return to_base64(read_file(dir_ / "key.pub")); }

  // The base64 of the .minisig file; legacy signs the bytes themselves, else their hash.
  std::string sign(std::string_view package, bool legacy = false, const std::string& trusted = "release") {
    const auto file = dir_ / ("package-" + std::to_string(count_++));
    write_file(file, package);
    const std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + (dir_ / "key.sec").string() +
                            "' -t '" + trusted + "' -m '" + file.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "minisign could not sign";
    return to_base64(read_file(file.string() + ".minisig"));
  }

 private:
  std::filesystem::path dir_;
  int count_ = 0;
};
#endif

}  // namespace support
