// The tray icon "main" through AppIndicator; where no StatusNotifier host runs
// it falls back to an XEmbed icon (built in tray.cpp). Main loop only.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "shell/platform.hpp"

namespace shell::gtk {

class Tray {
 public:
  explicit Tray(std::function<void(std::string_view id)> on_item) : on_item_(std::move(on_item)) {}
  // An error text when the icon cannot be decoded or the tray cannot be made.
  [[nodiscard]] std::string create(std::string_view identifier, std::span<const unsigned char> png,
                                   std::string_view tooltip);
  bool exists() const { return indicator_ != nullptr; }
  // Replaces the tooltip and the whole menu.
  void set(const TrayMenu& menu);

 private:
  std::function<void(std::string_view)> on_item_;
  void* indicator_ = nullptr;
};

}  // namespace shell::gtk
