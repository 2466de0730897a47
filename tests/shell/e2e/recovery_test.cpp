// The page brought back after its web process ends under it, and given up,
// with a notice, while it keeps ending.
#include "shell/e2e/session.hpp"
#include "shell/restart_policy.hpp"

namespace e2e {
namespace {

class Recovery : public Desktop {
 protected:
  // Ends the page's web process as the kernel's out-of-memory killer would;
  // the id it had, -1 without one.
  pid_t end_web_process(pid_t pid) {
    const auto ids = web_process_ids(pid);
    if (ids.size() != 1) return -1;
    kill(ids[0], SIGKILL);
    return ids[0];
  }

  // The notice in place of the page: the window's top, where the page draws
  // its header and tabs, is bare ground, and its middle holds text.
  bool shows_notice(const std::string& id, const std::string& name) {
    window_picture(id, name);
    GdkPixbuf* p = gdk_pixbuf_new_from_file((dir_ / (name + ".png")).c_str(), nullptr);
    if (!p) return false;
    const guint8* px = gdk_pixbuf_read_pixels(p);
    const int n = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
    const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
    const auto differs = [&](int x, int y) {
      for (int c = 0; c < 3; ++c)
        if (std::abs(px[y * stride + x * n + c] - px[c]) > 8) return true;
      return false;
    };
    bool bare_top = true, text_below = false;
    for (int y = 0; y < h / 4 && bare_top; ++y)
      for (int x = 0; x < w && bare_top; ++x) bare_top = !differs(x, y);
    for (int y = h / 3; y < 2 * h / 3 && !text_below; ++y)
      for (int x = 0; x < w && !text_below; ++x) text_below = differs(x, y);
    g_object_unref(p);
    return bare_top && text_below;
  }

  enum class After { restarted, gave_up, nothing };
  // Ends the web process and sees what the program does about it.
  After end_and_watch(pid_t pid, const std::string& id, const std::string& name) {
    const pid_t gone = end_web_process(pid);
    if (gone < 0) return After::nothing;
    After seen = After::nothing;
    settle([&] {
      const auto ids = web_process_ids(pid);
      if (ids.size() == 1 && ids[0] != gone)
        seen = After::restarted;
      else if (ids.empty() && shows_notice(id, name))
        seen = After::gave_up;
      return seen != After::nothing;
    });
    return seen;
  }

  // The page on screen and still, alike the Settings picture `like`, and
  // drawn by a web process that answers: the last picture of an ended one
  // can stay in the window, and a process ended while WebKit still starts it
  // takes the whole program down, which no user's crash would do.
  bool shows_page_like(const std::string& id, const std::string& name, const std::string& like) {
    if (!settle([&] { return web_processes(pid_) == 1 && !still_picture(id, name).empty() && alike(name, like); }))
      return false;
    // A click that comes while the new process still loads the page is lost,
    // so it is given again while the page still shows what it showed; never
    // sooner, since a click draws a ripple that the picture waits out.
    const std::string away = name + "-activity";
    if (!click_window(id, kActivityTabX, kSettingsTabY) || !settle([&] {
          if (still_picture(id, away).empty()) return false;
          if (!alike(away, like)) return true;
          click_window(id, kActivityTabX, kSettingsTabY);
          return false;
        }))
      return false;
    return click_window(id, kSettingsTabX, kSettingsTabY) && settle([&] {
             if (still_picture(id, name).empty()) return false;
             if (alike(name, like)) return true;
             if (alike(name, away)) click_window(id, kSettingsTabX, kSettingsTabY);
             return false;
           });
  }

  bool open_from_tray() { return choose_from_tray(2); }
  bool pause_from_tray() { return choose_from_tray(3); }

  pid_t pid_ = -1;
};

// Ended a few times in a short while, the page comes back each time where the
// user was; ended once more, it is given up and the window says so, with no
// web process started again, until the user shows the window: from the tray,
// or by starting the program again.
TEST_F(Recovery, ThePageComesBackWhereTheUserWasUntilItKeepsEnding) {
  std::string id;
  pid_ = start_shown(id);
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(open_settings(id, "recovery")) << "the Settings tab did not open";

  const int restarts = shell::kPageRestartLimit.restarts;
  for (int i = 1; i <= restarts; ++i) {
    ASSERT_EQ(end_and_watch(pid_, id, "recovery-notice"), After::restarted) << "end " << i;
    EXPECT_TRUE(shows_page_like(id, "recovery-restarted-" + std::to_string(i), "recovery-settings")) << "end " << i;
  }
  ASSERT_EQ(end_and_watch(pid_, id, "recovery-notice"), After::gave_up);
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(web_processes(pid_), 0) << "started again after giving up";
  EXPECT_TRUE(shows_notice(id, "recovery-notice"));

  // The tray's item tries once more, where the user was.
  ASSERT_TRUE(open_from_tray());
  EXPECT_TRUE(shows_page_like(id, "recovery-from-tray", "recovery-settings"));

  // Given up again (at once, or after a few more restarts, as the clock
  // says), a second start tries once more.
  After after = After::restarted;
  for (int i = 0; i <= restarts && after == After::restarted; ++i) {
    after = end_and_watch(pid_, id, "recovery-notice-again");
  }
  ASSERT_EQ(after, After::gave_up);
  Child& second = start();
  ASSERT_TRUE(support::wait_exit(second.pid, 30s)) << "the second start did not end";
  second.pid = -1;
  EXPECT_TRUE(shows_page_like(id, "recovery-second-start", "recovery-settings"));
  // The page built last still hears the program: a pause from the tray
  // reaches it, and it redraws.
  ASSERT_TRUE(pause_from_tray());
  EXPECT_TRUE(settle([&] { return state_json().find(R"("paused":true)") != std::string::npos; }));
  EXPECT_TRUE(settle(
      [&] { return !still_picture(id, "recovery-paused").empty() && !alike("recovery-paused", "recovery-settings"); }));
  EXPECT_FALSE(support::wait_exit(pid_, 0ms)) << "the program ended";
}

}  // namespace
}  // namespace e2e
