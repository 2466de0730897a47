// The tray icon "main" through AppIndicator; where no StatusNotifier host runs
// it falls back to an XEmbed icon (built in tray.cpp). Main loop only.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform.hpp"

namespace shell::gtk {

class Tray {
 public:
  explicit Tray(std::function<void(std::string_view id)> on_item) : on_item_(std::move(on_item)) {}
  // An error text when the icon cannot be decoded or the tray cannot be made.
  [[nodiscard]] std::string create(std::string_view identifier, std::span<const unsigned char> png,
                                   std::string_view tooltip);
  bool exists() const { return indicator_ != nullptr; }
  // Replaces the tooltip and the menu; a menu of the same items keeps its
  // widgets and takes the new texts and states.
  void set(const TrayMenu& menu);
  // The indicator's menu (a GtkMenu), for tests.
  void* menu() const;

 private:
  std::function<void(std::string_view)> on_item_;
  void* indicator_ = nullptr;
  std::vector<TrayItem> shown_;
  std::vector<void*> widgets_;  // the menu's items, one per shown_ entry; the menu owns them
};

}  // namespace shell::gtk
