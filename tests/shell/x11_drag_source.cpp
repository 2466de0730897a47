// Test tool: a small window that hands one file to whatever it is dragged
// onto, as a file manager does (text/uri-list). It prints its X window id
// once shown; xdotool presses the mouse on it and moves the pointer away.
//   x11_drag_source <file>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>

namespace {

char* file_uri = nullptr;

void hand_over(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  gchar* uris[] = {file_uri, nullptr};
  gtk_selection_data_set_uris(data, uris);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "usage: x11_drag_source <file> (needs DISPLAY)\n");
    return 2;
  }
  GFile* file = g_file_new_for_commandline_arg(argv[1]);
  file_uri = g_file_get_uri(file);
  g_object_unref(file);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("file"));
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(box);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(hand_over), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  std::printf("0x%lx\n", static_cast<unsigned long>(GDK_WINDOW_XID(gtk_widget_get_window(window))));
  std::fflush(stdout);
  gtk_main();
  return 0;
}
