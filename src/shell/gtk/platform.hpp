// The shell's Platform on Linux (GTK): the page's events, the tray, the URL
// opener, start at login and the main window, each carried out on the main
// loop.
#pragma once

#include <memory>
#include <string>

#include "shell/gtk/tray.hpp"
#include "shell/gtk/web.hpp"
#include "shell/gtk/window.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class GtkPlatform final : public Platform {
 public:
  GtkPlatform(GtkApplication* application, std::string identifier, std::string product_name);

  // Set once the window exists (before set-up runs).
  void attach(Web* web, MainWindow* window) {
    web_ = web;
    window_ = window;
  }
  void on_tray_item(std::function<void(std::string_view)> handler) { tray_item_ = std::move(handler); }

  void emit(std::string_view event, std::string_view payload_json) override;
  std::string create_tray(std::span<const unsigned char> png, std::string_view tooltip) override;
  void set_tray(TrayMenu menu) override;
  void open_url(const std::string& url) override;
  void set_launch_at_login(bool enabled) override;
  Window* main_window() override { return window_; }
  void exit(int code) override;

 private:
  GtkApplication* application_;
  std::string identifier_;
  std::string product_name_;
  Web* web_ = nullptr;
  MainWindow* window_ = nullptr;
  std::function<void(std::string_view)> tray_item_;
  Tray tray_;
};

}  // namespace shell::gtk
