// The window "main": a GtkApplicationWindow holding the page's view, or a
// notice in its place while the page is given up.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/config.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class MainWindow final : public Window {
 public:
  // Created hidden; the start-up shows it.
  MainWindow(GtkApplication* application, const WindowConfig& config, GtkWidget* view);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow() override;

  void show() override;
  void unminimize() override;
  void focus() override;
  void minimize() override;

  // `shown` runs whenever the shell shows the window (at start, from the
  // tray's item, at a second start), even one already on screen.
  void on_shown(std::function<void()> shown) { shown_ = std::move(shown); }
  // The page's view, when it is built again after being let go; it takes
  // the place of the notice.
  void put_view(GtkWidget* view);
  // The text in place of the page, once its view is let go.
  void show_notice(const std::string& text);
  // A window move that follows the pointer, for the page's drag region.
  void start_dragging();
  void close();
  GtkWindow* widget() const { return window_; }

 private:
  void clear();

  GtkWindow* window_;
  GtkWidget* notice_;  // held while out of the window
  std::function<void()> shown_;
};

}  // namespace shell::gtk
