// An open registry key, closed exactly once.
#pragma once

#include "win/windows.hpp"

#include <expected>
#include <string_view>
#include <utility>

namespace win {

class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY key) : key_(key) {}
  ~RegKey() { reset(); }
  RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegKey& operator=(RegKey&& other) noexcept {
    if (this != &other) {
      reset();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // Opens a child key of `parent`; the error is the system's code.
  static std::expected<RegKey, LONG> open(HKEY parent, std::wstring_view child, REGSAM access = KEY_READ);

  HKEY get() const { return key_; }
  void reset() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace win
