// For bench/shell_startup and bench/shell_idle: waits for the window "vemlo"
// (or the title given) and for its page's first paint (a pixel of the view
// that is neither the ground colour nor blank), then prints the milliseconds
// since the start time it was given.
//   shell_paint_probe <start-ns (CLOCK_REALTIME)> [timeout-s] [title]
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char* title = "vemlo";

// The top-level window with that title, if mapped.
Window find_window(Display* dpy, Window w) {
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) && name) {
    const bool hit = std::strcmp(name, title) == 0;
    XFree(name);
    XWindowAttributes a;
    if (hit && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find_window(dpy, kids[i]);
  if (kids) XFree(kids);
  return found;
}

bool painted(GdkPixbuf* shot) {
  const int w = gdk_pixbuf_get_width(shot), h = gdk_pixbuf_get_height(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), ch = gdk_pixbuf_get_n_channels(shot);
  const guchar* px = gdk_pixbuf_read_pixels(shot);
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < w; x += 2) {
      const guchar* p = px + y * stride + x * ch;
      const bool ground = std::abs(p[0] - 0x22) < 8 && std::abs(p[1] - 0x26) < 8 && std::abs(p[2] - 0x2e) < 8;
      const bool blank = (p[0] > 0xf0 && p[1] > 0xf0 && p[2] > 0xf0) || (p[0] + p[1] + p[2] == 0);
      if (!ground && !blank) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !gtk_init_check(nullptr, nullptr)) return 2;
  const long long start_ns = std::atoll(argv[1]);
  const int timeout_s = argc > 2 ? std::atoi(argv[2]) : 30;
  if (argc > 3) title = argv[3];
  Display* dpy = gdk_x11_get_default_xdisplay();
  const auto now_ms = [&] {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return (ns - start_ns) / 1'000'000;
  };
  GdkDisplay* display = gdk_display_get_default();
  while (now_ms() < timeout_s * 1000LL) {
    // Windows come and go while the tree is walked: their errors are expected.
    gdk_x11_display_error_trap_push(display);
    const Window found = find_window(dpy, DefaultRootWindow(dpy));
    gdk_x11_display_error_trap_pop_ignored(display);
    if (Window w = found) {
      gdk_x11_display_error_trap_push(display);
      GdkWindow* gw = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), w);
      if (gw) {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
        g_object_unref(gw);
        const bool done = shot && painted(shot);
        if (shot) g_object_unref(shot);
        gdk_x11_display_error_trap_pop_ignored(display);
        if (done) {
          std::printf("%lld\n", now_ms());
          return 0;
        }
      } else {
        gdk_x11_display_error_trap_pop_ignored(display);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 1;
}
