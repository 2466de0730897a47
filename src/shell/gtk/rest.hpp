// While the window stays minimized nothing the user sees depends on the
// page, so its view and web process are let go after a while and built again
// when the window is shown (from the tray, a second start or the taskbar:
// every way back ends the minimized state, which is what is watched here).
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace shell::gtk {

// How long the window stays minimized before its page is let go: long enough
// that a quick look elsewhere does not cost a rebuild.
inline constexpr std::chrono::seconds kReleaseDelay{30};

class Rest {
 public:
  Rest(GtkWindow* window, std::function<void()> release, std::function<void()> restore);
  Rest(const Rest&) = delete;
  Rest& operator=(const Rest&) = delete;
  ~Rest();

 private:
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  void minimized();
  void shown();

  GtkWindow* window_;
  std::function<void()> release_;
  std::function<void()> restore_;
  guint timer_ = 0;
  gulong handler_ = 0;
  bool released_ = false;
};

}  // namespace shell::gtk
