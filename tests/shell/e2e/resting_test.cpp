// The page let go while the window stays minimized, and built again.
#include "shell/e2e/session.hpp"

namespace e2e {
namespace {

// ---- the page let go while the window stays minimized

// The names of the program's child processes (the kernel's short names).
std::vector<std::string> child_names(pid_t pid) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    while (children >> child) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      std::getline(comm, name);
      out.push_back(name);
    }
  }
  return out;
}

int processes_named(pid_t pid, std::string_view prefix) {
  return static_cast<int>(
      std::ranges::count_if(child_names(pid), [&](const std::string& n) { return n.starts_with(prefix); }));
}

int web_processes(pid_t pid) { return processes_named(pid, "WebKitWebProces"); }
// WebKit's web and network processes alike.
int engine_processes(pid_t pid) { return processes_named(pid, "WebKit"); }

// Whether the process has a GL driver mapped (the dispatchers alone are small).
bool maps_gl_driver(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    for (std::string_view driver : {"/dri/", "libEGL_mesa", "libGLX_mesa", "libLLVM", "libgallium"}) {
      if (line.find(driver) != std::string::npos) return true;
    }
  }
  return false;
}

class Resting : public Desktop {
 protected:
  // The window's own pixels, as PNG bytes: equal bytes, equal pictures.
  std::string window_picture(const std::string& id, const std::string& name) {
    const fs::path out = dir_ / (name + ".png");
    support::run_command({(build_dir() / "tests" / "shell" / "x11_shot").string(), out.string(), id}, env_,
                         dir_ / "x.log");
    fs::create_directories(build_dir() / "shell-screenshots");
    std::error_code ec;
    fs::copy_file(out, build_dir() / "shell-screenshots" / (name + ".png"), fs::copy_options::overwrite_existing, ec);
    return file_text(out);
  }

  // The page's first paint in the window, within the probe's limit.
  bool painted() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return support::run_command({(build_dir() / "bench" / "shell_paint_probe").string(), std::to_string(ns), "30"},
                                env_, dir_ / "paint.log");
  }

  // The window's picture once the page has stopped moving (a tab's marker
  // slides), taken again until two in a row are alike.
  std::string still_picture(const std::string& id, const std::string& name) {
    std::string last = window_picture(id, name);
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(300ms);
      std::string next = window_picture(id, name);
      if (next == last) return next;
      last = std::move(next);
    }
    return {};
  }

  // Whether two of those pictures show the same: of one size, and no colour
  // more than a shade apart anywhere (a shadow's blur is not drawn alike to
  // the last bit every time).
  bool alike(const std::string& name, const std::string& other) {
    GdkPixbuf* a = gdk_pixbuf_new_from_file((dir_ / (name + ".png")).c_str(), nullptr);
    GdkPixbuf* b = gdk_pixbuf_new_from_file((dir_ / (other + ".png")).c_str(), nullptr);
    bool same = a && b && gdk_pixbuf_get_width(a) == gdk_pixbuf_get_width(b) &&
                gdk_pixbuf_get_height(a) == gdk_pixbuf_get_height(b) &&
                gdk_pixbuf_get_rowstride(a) == gdk_pixbuf_get_rowstride(b) &&
                gdk_pixbuf_get_n_channels(a) == gdk_pixbuf_get_n_channels(b);
    if (same) {
      const guint8* pa = gdk_pixbuf_read_pixels(a);
      const guint8* pb = gdk_pixbuf_read_pixels(b);
      const auto row = static_cast<std::size_t>(gdk_pixbuf_get_width(a) * gdk_pixbuf_get_n_channels(a));
      for (int y = 0; same && y < gdk_pixbuf_get_height(a); ++y) {
        const auto at = static_cast<std::size_t>(y * gdk_pixbuf_get_rowstride(a));
        for (std::size_t i = 0; same && i < row; ++i) same = std::abs(pa[at + i] - pb[at + i]) <= 2;
      }
    }
    if (a) g_object_unref(a);
    if (b) g_object_unref(b);
    return same;
  }

  // Clicks at a point of the page, then takes the pointer out of the window,
  // so that nothing on the page is drawn as hovered.
  bool click_page(const std::string& id, int x, int y) {
    if (!xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "click", "1"})) return false;
    const std::string i = info(id);
    const int right = field(i, "Absolute upper-left X") + field(i, "Width");
    const int beside = right + 20 < 1000 ? right + 20 : field(i, "Absolute upper-left X") - 20;
    return xdotool({"mousemove", std::to_string(beside), std::to_string(field(i, "Absolute upper-left Y") + 300)});
  }

  // Minimized until the page is let go, then shown from the taskbar and painted.
  void rest_and_show(const std::string& id, pid_t pid) {
    ASSERT_TRUE(xdotool({"windowminimize", id}));
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Iconic") != std::string::npos; }));
    ASSERT_TRUE(eventually([&] { return engine_processes(pid) == 0; }, 90s)) << testing::PrintToString(child_names(pid));
    xdotool({"windowactivate", id});
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Normal") != std::string::npos; }));
    ASSERT_TRUE(settle([&] { return web_processes(pid) == 1; }));
    ASSERT_TRUE(painted());
  }

  bool paused_on_the_tray() {
    const auto icon = tray_icon();
    if (!icon) return false;
    xdotool({"mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "1"});
    std::this_thread::sleep_for(500ms);
    xdotool({"key", "Down", "Down", "Down", "Return"});
    return settle([&] { return state_json().find(R"("paused":true)") != std::string::npos; });
  }
};

// Minimized for longer than the program waits, the page's web process ends,
// and the network process with it;
// shown again (from the taskbar, or by a second start), the page is back,
// painted as it was, and it still hears the program.
TEST_F(Resting, AMinimizedWindowLetsThePageGoAndShowingItBringsItBack) {
  const pid_t pid = start().pid;  // children_ grows below: keep no reference into it
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(settle([&] { return info(id).find("IsViewable") != std::string::npos; }));
  ASSERT_TRUE(painted());
  ASSERT_TRUE(settle([&] { return web_processes(pid) == 1; })) << testing::PrintToString(child_names(pid));
  std::this_thread::sleep_for(1s);
  const std::string before = window_picture(id, "resting-before");
  ASSERT_FALSE(before.empty());
  // The web process paints; the program's own process keeps no GL driver.
  EXPECT_FALSE(maps_gl_driver(pid));

  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"taskbar", [&] { xdotool({"windowactivate", id}); }},
      {"second-start", [&] { start(); }},
  };
  for (const auto& [way, show] : ways) {
    ASSERT_TRUE(xdotool({"windowminimize", id}));
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Iconic") != std::string::npos; }));
    // Not at once: a quick look elsewhere keeps the page.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(web_processes(pid), 1) << way;
    EXPECT_TRUE(eventually([&] { return engine_processes(pid) == 0; }, 90s))
        << way << ": " << testing::PrintToString(child_names(pid));
    show();
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Normal") != std::string::npos; })) << way;
    EXPECT_TRUE(settle([&] { return web_processes(pid) == 1; })) << way;
    EXPECT_TRUE(painted()) << way;
    // The page asked the program for its state again and shows it as before.
    EXPECT_TRUE(settle([&] { return window_picture(id, "resting-" + way) == before; })) << way;
    EXPECT_FALSE(maps_gl_driver(pid)) << way;
  }
  // Still answering: a change made from the tray reaches the page, which redraws.
  ASSERT_TRUE(paused_on_the_tray());
  xdotool({"key", "Escape"});
  EXPECT_TRUE(settle([&] { return window_picture(id, "resting-paused") != before; }));
  EXPECT_FALSE(support::wait_exit(pid, 0ms)) << "the program ended";
}

// Where the page's Settings tab is drawn in a window of the configured size.
constexpr int kSettingsTabX = 318;
constexpr int kSettingsTabY = 85;

// Minimized on Settings until the page is let go, and shown again: the page
// built anew is on Settings, drawn as it was before the rest.
TEST_F(Resting, ThePageBuiltAgainOpensWhereTheUserWas) {
  const pid_t pid = start().pid;
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(settle([&] { return info(id).find("IsViewable") != std::string::npos; }));
  ASSERT_TRUE(painted());
  ASSERT_TRUE(settle([&] { return web_processes(pid) == 1; }));
  std::this_thread::sleep_for(1s);
  ASSERT_FALSE(still_picture(id, "resting-view-activity").empty());

  ASSERT_TRUE(click_page(id, kSettingsTabX, kSettingsTabY));
  ASSERT_TRUE(settle([&] {
    return !still_picture(id, "resting-view-settings").empty() && !alike("resting-view-settings", "resting-view-activity");
  })) << "the Settings tab did not open";

  rest_and_show(id, pid);
  EXPECT_TRUE(settle([&] {
    return !still_picture(id, "resting-view-shown").empty() && alike("resting-view-shown", "resting-view-settings");
  })) << (alike("resting-view-shown", "resting-view-activity") ? "shown again on Activity"
                                                                : "shown again, neither on Settings nor on Activity");
  EXPECT_FALSE(support::wait_exit(pid, 0ms)) << "the program ended";
}

}  // namespace
}  // namespace e2e
