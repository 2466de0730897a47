// The window "main": a GtkApplicationWindow holding the page's view.
#pragma once

#include <gtk/gtk.h>

#include "shell/config.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class MainWindow final : public Window {
 public:
  // Created hidden; the start-up shows it.
  MainWindow(GtkApplication* application, const WindowConfig& config, GtkWidget* view);

  void show() override;
  void unminimize() override;
  void focus() override;
  void minimize() override;

  // A window move that follows the pointer, for the page's drag region.
  // The page's view, when it is built again after being let go.
  void put_view(GtkWidget* view);
  void start_dragging();
  void close();
  GtkWindow* widget() const { return window_; }

 private:
  GtkWindow* window_;
};

}  // namespace shell::gtk
