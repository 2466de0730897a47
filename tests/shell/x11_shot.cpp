// Test tool: saves the X screen (or one window, by id) as a PNG.
//   x11_shot <out.png> [window-id]
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2 || !gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "usage: x11_shot <out.png> [window-id] (needs DISPLAY)\n");
    return 2;
  }
  GdkWindow* window = gdk_get_default_root_window();
  if (argc > 2) {
    const auto xid = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    window = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), xid);
    if (!window) return 1;
  }
  const int w = gdk_window_get_width(window);
  const int h = gdk_window_get_height(window);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, w, h);
  if (!shot || !gdk_pixbuf_save(shot, argv[1], "png", nullptr, nullptr)) return 1;
  g_object_unref(shot);
  return 0;
}
