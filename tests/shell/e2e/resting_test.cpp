// The page let go while the window stays minimized, and built again.
#include "shell/e2e/session.hpp"

namespace e2e {
namespace {

// ---- the page let go while the window stays minimized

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
  // Minimized until the page is let go, then shown from the taskbar and painted.
  void rest_and_show(const std::string& id, pid_t pid) {
    ASSERT_TRUE(xdotool({"windowminimize", id}));
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Iconic") != std::string::npos; }));
    ASSERT_TRUE(eventually([&] { return engine_processes(pid) == 0; }, 90s))
        << testing::PrintToString(child_names(pid));
    xdotool({"windowactivate", id});
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Normal") != std::string::npos; }));
    ASSERT_TRUE(settle([&] { return web_processes(pid) == 1; }));
    ASSERT_TRUE(painted());
  }

  bool paused_on_the_tray() {
    return choose_from_tray(3) && settle([&] { return state_json().find(R"("paused":true)") != std::string::npos; });
  }
};

// Minimized for longer than the program waits, the page's web process ends,
// and the network process with it;
// shown again (from the taskbar, or by a second start), the page is back,
// painted as it was, and it still hears the program.
TEST_F(Resting, AMinimizedWindowLetsThePageGoAndShowingItBringsItBack) {
  std::string id;
  const pid_t pid = start_shown(id);
  ASSERT_GT(pid, 0);
  const std::string before = window_picture(id, "resting-before");
  ASSERT_FALSE(before.empty());
  // The web process paints; the program's own process keeps no GL driver.
  EXPECT_FALSE(maps_gl_driver(pid));

  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"taskbar",
       [&] {
         xdotool({"windowactivate", id});
       }},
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

// Minimized on Settings until the page is let go, and shown again: the page
// built anew is on Settings, drawn as it was before the rest.
TEST_F(Resting, ThePageBuiltAgainOpensWhereTheUserWas) {
  std::string id;
  const pid_t pid = start_shown(id);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(open_settings(id, "resting-view")) << "the Settings tab did not open";

  rest_and_show(id, pid);
  EXPECT_TRUE(settle([&] {
    return !still_picture(id, "resting-view-shown").empty() && alike("resting-view-shown", "resting-view-settings");
  })) << (alike("resting-view-shown", "resting-view-activity") ? "shown again on Activity"
                                                               : "shown again, neither on Settings nor on Activity");
  EXPECT_FALSE(support::wait_exit(pid, 0ms)) << "the program ended";
}

}  // namespace
}  // namespace e2e
