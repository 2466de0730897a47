// The GTK side of letting the page go while the window is minimized: the
// window's iconified state and a main-loop timer, handed to the shell's rule.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/minimized_rest.hpp"

namespace shell::gtk {

class Rest {
 public:
  Rest(GtkWindow* window, std::function<void()> release, std::function<void()> restore);
  Rest(const Rest&) = delete;
  Rest& operator=(const Rest&) = delete;
  ~Rest();

 private:
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);

  GtkWindow* window_;
  shell::Rest rest_;
  gulong handler_ = 0;
};

}  // namespace shell::gtk
