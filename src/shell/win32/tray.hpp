// The tray icon "main" through the notification area: its image, its
// tooltip and a menu rebuilt whole from the portable model, opened by a left
// click as by a right click.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform.hpp"
#include "win/gdi.hpp"

namespace shell::win32 {

// A menu item's text as the menu shows it: '&' would otherwise mark a
// mnemonic and vanish.
[[nodiscard]] std::wstring menu_text(std::string_view text);
// The tooltip as the notification area takes it: at most 127 UTF-16 units,
// never half a surrogate pair.
[[nodiscard]] std::wstring tooltip_text(std::string_view text);

class Tray {
 public:
  explicit Tray(std::function<void(std::string_view id)> on_item) : on_item_(std::move(on_item)) {}
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  ~Tray();

  // The icon's notifications go to `owner`, whose messages come through
  // handle(). An error text when the image cannot be decoded or the icon
  // cannot be added. The main thread only, as every call here.
  [[nodiscard]] std::string create(HWND owner, std::span<const unsigned char> png, std::string_view tooltip);
  bool exists() const { return icon_ != nullptr; }
  // Replaces the tooltip and the whole menu; a menu that cannot be built
  // leaves the previous one.
  void set(const TrayMenu& menu);
  std::optional<LRESULT> handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Takes the icon out of the notification area, which would otherwise show
  // it until the pointer passes over it.
  void remove();

 private:
  struct Menu;
  bool add() const;
  void open_menu(POINT at);
  NOTIFYICONDATAW data(UINT flags) const;

  std::function<void(std::string_view)> on_item_;
  HWND owner_ = nullptr;
  win::Icon icon_;
  std::wstring tooltip_;
  std::shared_ptr<Menu> menu_;
  UINT taskbar_created_ = 0;
};

}  // namespace shell::win32
