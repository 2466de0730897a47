// The window "main": a top-level window the system places, painted in the
// configured ground colour, holding what web.hpp puts in it.
#pragma once

#include <windows.h>

#include <functional>

#include "shell/config.hpp"
#include "shell/platform.hpp"

namespace shell::win32 {

class Web;

// The program file's icon resource, the window's own icon.
inline constexpr WORD kIconResource = 32512;

class MainWindow final : public Window {
 public:
  // Created hidden; the start-up shows it. `closed` runs on the main thread
  // once the window is gone.
  MainWindow(const WindowConfig& config, Web& web, std::function<void()> closed);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool exists() const { return window_ != nullptr; }
  HWND handle() const { return window_; }

  void show() override;
  void unminimize() override;
  void focus() override;
  void minimize() override;

 private:
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  // The outer size for a client area of the configured size at that dpi.
  SIZE outer_size(int client_width, int client_height, UINT dpi) const;

  WindowConfig config_;
  Web& web_;
  std::function<void()> closed_;
  DWORD style_ = 0;
  DWORD ex_style_ = 0;
  HWND window_ = nullptr;
};

}  // namespace shell::win32
