/*
 * Builds the main window around the page's view and swaps that view for a notice label in the
 * window's single child slot. The notice is created once, sunk and held by its own reference, so
 * taking it out of the window never destroys it. Removing the view drops only the container's
 * reference, so a view nobody else holds goes with it. show runs the shown callback every time it
 * is called.
 */
#include "shell/gtk/window.hpp"

#include <cstdio>

namespace shell::gtk {

namespace {

void style(GtkWidget* widget, const char* css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider, so this one can go.
  g_object_unref(provider);
}

// Text that reads on the page's ground: light on a dark one, dark on a light one.
unsigned text_rgb(std::uint32_t ground) {
  const unsigned r = (ground >> 16) & 0xff, g = (ground >> 8) & 0xff, b = ground & 0xff;
  // Weighted brightness on a scale of 0 to 255000: ground 0x202020 gives 32000, under 128000, so
  // light text; 0xFFFFFF gives 255000, so dark text.
  return 299 * r + 587 * g + 114 * b < 128000 ? 0xE6E8ECu : 0x1F2328u;
}

GtkWidget* new_notice(std::uint32_t ground) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 44);
  gtk_label_set_selectable(GTK_LABEL(label), FALSE);
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(label, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(label, 32);
  gtk_widget_set_margin_end(label, 32);
  // text_rgb returns six hex digits, so the rule fits easily in 64 bytes.
  char css[64];
  std::snprintf(css, sizeof css, "label { color: #%06X; }", text_rgb(ground));
  style(label, css);
  // Kept while the page takes its place.
  return GTK_WIDGET(g_object_ref_sink(label));
}

}  // namespace

MainWindow::MainWindow(GtkApplication* application, const WindowConfig& c, GtkWidget* view)
    : window_(GTK_WINDOW(gtk_application_window_new(application))), notice_(new_notice(c.background_rgb)) {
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
  // The mask keeps the colour to six hex digits, so the rule stays valid CSS and fits the buffer.
  std::snprintf(css, sizeof css, "window { background-color: #%06X; }", c.background_rgb & 0xFFFFFFu);
  style(GTK_WIDGET(window_), css);
  put_view(view);
}

// Releases the reference taken by g_object_ref_sink in new_notice.
MainWindow::~MainWindow() { g_object_unref(notice_); }

void MainWindow::clear() {
  // A bin holds one child, so the old one must leave before another is added.
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_))) gtk_container_remove(GTK_CONTAINER(window_), child);
}

void MainWindow::put_view(GtkWidget* view) {
  clear();
  gtk_container_add(GTK_CONTAINER(window_), view);
  gtk_widget_show(view);
}

void MainWindow::show_notice(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(notice_), text.c_str());
  // Already showing: only the text changed, so the notice is not removed and re-added.
  if (gtk_bin_get_child(GTK_BIN(window_)) == notice_) return;
  clear();
  gtk_container_add(GTK_CONTAINER(window_), notice_);
  gtk_widget_show(notice_);
}

void MainWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  if (shown_) shown_();
}
void MainWindow::unminimize() { gtk_window_deiconify(window_); }
void MainWindow::focus() { gtk_window_present(window_); }
void MainWindow::minimize() { gtk_window_iconify(window_); }
void MainWindow::close() { gtk_window_close(window_); }

void MainWindow::start_dragging() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // No display, seat or pointer: the drag is skipped.
  if (!pointer) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The pointer's position is in screen coordinates, which is what the move drag expects.
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

}  // namespace shell::gtk
