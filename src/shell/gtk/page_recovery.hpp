// The GTK side of bringing the page back after its web process ended: the
// view's reports and the window's showing, handed to the shell's restart
// policy (shell/restart_policy.hpp), and what it decides carried out on the
// view and the window.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/gtk/web.hpp"
#include "shell/gtk/window.hpp"
#include "shell/restart_policy.hpp"

namespace shell::gtk {

class PageRecovery {
 public:
  // `build_view` makes a new view of the page, as at start.
  PageRecovery(Web& web, MainWindow& window, std::function<GtkWidget*()> build_view);
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  // The window is shown again after a rest: the page is built again, and one
  // given up is tried once more.
  void restore();

 private:
  void lost();
  void bring_back(bool retried);

  Web& web_;
  MainWindow& window_;
  std::function<GtkWidget*()> build_view_;
  RestartPolicy policy_;
};

}  // namespace shell::gtk
