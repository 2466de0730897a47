// A toolkit and dialogs that record what the shell asks of them, and an
// application wired to them whose tasks run at once on the calling thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/platform.hpp"

namespace fake {

// Each call appends its own name to a log owned by the caller, so a test can check the order of
// show, unminimize, focus and minimize; that log must outlive this window.
class Window final : public shell::Window {
 public:
  explicit Window(std::vector<std::string>& log) : log_(log) {}
  void show() override { log_.push_back("show"); }
  void unminimize() override { log_.push_back("unminimize"); }
  void focus() override { log_.push_back("focus"); }
  void minimize() override { log_.push_back("minimize"); }

 private:
  std::vector<std::string>& log_;
};

// Calls are recorded as strings under one mutex, so a test can read the log while other threads
// are still recording.
class Platform final : public shell::Platform {
 public:
  std::vector<std::string> window_log;
  bool has_window = true;
  // When empty, create_tray succeeds; otherwise this text is returned as its error and no tray is
  // held.
  std::string tray_error;

  void emit(std::string_view event, std::string_view payload) override {
    record("emit " + std::string(event) + " " + std::string(payload));
  }
  std::string create_tray(std::span<const unsigned char> png, std::string_view tooltip) override {
    record("create_tray " + std::to_string(png.size()) + " " + std::string(tooltip));
    if (tray_error.empty()) tray_ = true;
    return tray_error;
  }
  void set_tray(shell::TrayMenu menu) override {
    std::lock_guard lock(mutex_);
    // Menus are kept whole rather than logged, and only after a successful create_tray; with a
    // non-empty tray_error, every menu set later is dropped.
    if (tray_) menus_.push_back(std::move(menu));
  }
  void open_url(const std::string& url) override { record("open_url " + url); }
  void set_launch_at_login(bool enabled) override { record(enabled ? "launch_at_login on" : "launch_at_login off"); }
  // Setting has_window to false makes the shell see no main window.
  shell::Window* main_window() override { return has_window ? &window_ : nullptr; }
  void exit(int code) override { record("exit " + std::to_string(code)); }
  void remove_tray() override { record("remove_tray"); }

  // Returns a copy taken under the lock, so the caller gets a consistent snapshot.
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::vector<shell::TrayMenu> menus() const {
    std::lock_guard lock(mutex_);
    return menus_;
  }

 private:
  void record(std::string s) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(s));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<shell::TrayMenu> menus_;
  bool tray_ = false;
  // window_log is declared earlier, so it already exists when this window binds its reference to
  // it.
  Window window_{window_log};
};

class Dialogs final : public shell::Dialogs {
 public:
  void message(std::string title, std::string text, Kind) override { shown.push_back(title + ": " + text); }
  // The answer callback is discarded, so an asked question never gets a reply.
  void ask(std::string title, std::string text, std::string, std::string, std::function<void(bool)>) override {
    shown.push_back(title + "? " + text);
  }
  std::vector<std::string> shown;
};

// Tasks run inline, so a test sees their effects when the call returns.
inline void run_inline(std::function<void()> task) { task(); }

struct Shell {
  Platform platform;
  Dialogs dialogs;
  // Declared after platform and dialogs, so the app is built after them and destroyed before them.
  shell::App app{shell::generate_context(), platform, dialogs, run_inline};
};

}  // namespace fake
