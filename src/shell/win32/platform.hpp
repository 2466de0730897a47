// The shell's Platform on Windows (Win32): the page's events, the tray, the
// address opener, start at login and the main window, each carried out on the
// main thread.
#pragma once

#include <memory>
#include <string>

#include "shell/platform.hpp"
#include "shell/win32/tray.hpp"
#include "shell/win32/web.hpp"
#include "shell/win32/window.hpp"

namespace shell::win32 {

// Where start at login lives: a value under the current user's Run key.
inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Run value `name`: set to the command, or removed. False on failure.
bool write_run_value(const std::wstring& name, const std::optional<std::wstring>& command);

class Win32Platform final : public Platform {
 public:
  explicit Win32Platform(std::string product_name);

  // Set once the window exists (before set-up runs).
  void attach(Web* web, MainWindow* window) {
    web_ = web;
    window_ = window;
  }
  void on_tray_item(std::function<void(std::string_view)> handler) { tray_item_ = std::move(handler); }
  // The tray's part of the hidden window's messages.
  std::optional<LRESULT> handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return tray_.handle(window, message, wparam, lparam);
  }

  // The notification area would otherwise keep showing the icon of an
  // ended process until the pointer passes over it. From another thread it
  // waits for the main thread, but never long: the process ends regardless.
  void remove_tray() override;

  void emit(std::string_view event, std::string_view payload_json) override;
  std::string create_tray(std::span<const unsigned char> png, std::string_view tooltip) override;
  void set_tray(TrayMenu menu) override;
  void open_url(const std::string& url) override;
  void set_launch_at_login(bool enabled) override;
  Window* main_window() override { return window_ && window_->exists() ? window_ : nullptr; }
  void exit(int code) override;

 private:
  std::string product_name_;
  Web* web_ = nullptr;
  MainWindow* window_ = nullptr;
  std::function<void(std::string_view)> tray_item_;
  Tray tray_;
};

}  // namespace shell::win32
