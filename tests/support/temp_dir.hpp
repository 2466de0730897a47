// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends, unless the test keeps it. Tests never touch the
// real home folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace support {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vemlo-test-") {
    // A random name that did not exist: creating the folder is the check.
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      char name[16];
      std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(base / (prefix + name), ec)) path_ = base / (prefix + name);
    }
    if (path_.empty()) ADD_FAILURE() << "cannot create a temporary folder in " << base;
  }
  ~TempDir() {
    if (kept_ || path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

  // The folder outlives the test: the logs in it show why the test failed.
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace support
