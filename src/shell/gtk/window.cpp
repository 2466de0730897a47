#include "shell/gtk/window.hpp"

#include <cstdio>

namespace shell::gtk {

MainWindow::MainWindow(GtkApplication* application, const WindowConfig& c, GtkWidget* view)
    : window_(GTK_WINDOW(gtk_application_window_new(application))) {
  gtk_window_set_title(window_, c.title.c_str());
  gtk_window_set_default_size(window_, c.width, c.height);
  GdkGeometry hints{};
  hints.min_width = c.min_width;
  hints.min_height = c.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, c.resizable);
  gtk_window_set_decorated(window_, c.decorations);
  gtk_window_set_accept_focus(window_, c.focus);
  gtk_window_set_focus_on_map(window_, c.focus);
  gtk_window_set_role(window_, c.label.c_str());
  // The page's ground colour also behind the view, so nothing light flashes before the first paint.
  char css[64];
  std::snprintf(css, sizeof css, "window { background-color: #%06X; }", c.background_rgb & 0xFFFFFFu);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  put_view(view);
}

void MainWindow::put_view(GtkWidget* view) {
  gtk_container_add(GTK_CONTAINER(window_), view);
  gtk_widget_show(view);
}

void MainWindow::show() { gtk_widget_show(GTK_WIDGET(window_)); }
void MainWindow::unminimize() { gtk_window_deiconify(window_); }
void MainWindow::focus() { gtk_window_present(window_); }
void MainWindow::minimize() { gtk_window_iconify(window_); }
void MainWindow::close() { gtk_window_close(window_); }

void MainWindow::start_dragging() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

}  // namespace shell::gtk
