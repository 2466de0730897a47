// The GTK side of letting the page go while the window is minimized: the
// window's iconified state and a main-loop timer, handed to the shell's rule.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/minimized_release.hpp"

namespace shell::gtk {

class MinimizedRelease {
 public:
  MinimizedRelease(GtkWindow* window, std::function<void()> release, std::function<void()> restore);
  MinimizedRelease(const MinimizedRelease&) = delete;
  MinimizedRelease& operator=(const MinimizedRelease&) = delete;
  ~MinimizedRelease();

 private:
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);

  GtkWindow* window_;
  shell::MinimizedRelease minimized_;
  gulong handler_ = 0;
};

}  // namespace shell::gtk
