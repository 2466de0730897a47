// A window for the X11 observer test: it shows the titles it is told to and
// announces its process id (unless told not to), prints its window id once it
// is mapped, and then waits until it is killed.
//
//   x11_test_window [--net-name UTF8] [--wm-name TEXT] [--no-pid] [--focus]
//                   [--machine HOST]
//   x11_test_window --vanish-active
//
// --wm-name is written as Latin-1 (the text is given in UTF-8). --machine
// names the host the window says it runs on (WM_CLIENT_MACHINE). --focus takes
// the input focus once mapped (for a display without a window manager).
// --vanish-active names a window as the active one on the root window, as a
// window manager would, then destroys that window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string utf8_to_latin1(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < in.size()) {
      out.push_back(static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(in[++i]) & 0x3F)));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* net_name = nullptr;
  const char* wm_name = nullptr;
  const char* machine = nullptr;
  bool with_pid = true;
  bool focus = false;
  bool vanish_active = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--net-name") == 0 && i + 1 < argc) {
      net_name = argv[++i];
    } else if (std::strcmp(argv[i], "--wm-name") == 0 && i + 1 < argc) {
      wm_name = argv[++i];
    } else if (std::strcmp(argv[i], "--machine") == 0 && i + 1 < argc) {
      machine = argv[++i];
    } else if (std::strcmp(argv[i], "--no-pid") == 0) {
      with_pid = false;
    } else if (std::strcmp(argv[i], "--focus") == 0) {
      focus = true;
    } else if (std::strcmp(argv[i], "--vanish-active") == 0) {
      vanish_active = true;
    } else {
      std::fprintf(stderr, "x11_test_window: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11_test_window: no display\n");
    return 1;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0);
  if (net_name) {
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(net_name), static_cast<int>(std::strlen(net_name)));
  }
  if (wm_name) {
    const std::string latin1 = utf8_to_latin1(wm_name);
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
  }
  if (machine) {
    XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(machine), static_cast<int>(std::strlen(machine)));
  }
  if (with_pid) {
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  if (vanish_active) {
    const long id = static_cast<long>(window);
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
    XDestroyWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    for (;;) pause();
  }
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      if (focus) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
      }
      std::printf("%lu\n", window);
      std::fflush(stdout);
    }
  }
}
