// The Linux shell's view of the page, in a private X server with WebKit's
// real web process: the end of that process reaches the page's recovery
// only while the view it ended under is still there.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <csignal>

#include "engine/core/shared.hpp"
#include "shell/gtk/web.hpp"
#include "shell/gtk/web_engine.hpp"
#include "shell/fakes.hpp"
#include "support/engine.hpp"
#include "support/needs.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;

// Runs the main loop until `done`, for 30 seconds at most (starting a web
// process on a busy machine takes a while); whether it came.
template <class F>
bool run_until(F done) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10'000);
  }
  return true;
}

// Runs what the main loop has ready, idle callbacks included, until nothing is.
void drain() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// The view's one web process, as the kernel's out-of-memory killer would end it.
bool end_web_process() {
  const auto ids = support::processes_named(getpid(), "WebKitWebProces");
  return ids.size() == 1 && kill(ids[0], SIGKILL) == 0;
}

bool has_web_process() { return support::processes_named(getpid(), "WebKitWebProces").size() == 1; }

// How many loads of the view have finished: a web process killed before
// WebKit has heard from it ends the whole program, so each end waits for a
// page on screen.
int finished_loads = 0;
void count_loads(GtkWidget* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) ++finished_loads;
                   }),
                   nullptr);
}

TEST(GtkWeb, AnEndOfTheWebProcessIsReportedOnlyWhileItsViewIsThere) {
  support::TempDir dir("vemlo-gtk-web-");
  auto xvfb = support::start_xvfb(dir / "xvfb.log");
  if (!xvfb) VEMLO_NEEDS("an X server (Xvfb)");
  setenv("DISPLAY", xvfb->display.c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  ASSERT_TRUE(shell::gtk::open_display());

  fake::Shell shell;
  shell.app.manage(engine::Shared(support::engine_in(dir / "app"), shell.app.host()));
  shell::gtk::Web web(shell.app, [] {});
  int gone = 0;
  web.on_process_gone([&gone] { ++gone; });
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = web.create_view([] {});
  count_loads(view);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);

  // Ended under a view that stays, the end is reported, once.
  ASSERT_TRUE(run_until([] { return finished_loads == 1 && has_web_process(); })) << "the page did not load";
  ASSERT_TRUE(end_web_process());
  ASSERT_TRUE(run_until([&gone] { return gone == 1; })) << "the end was not reported";
  drain();
  EXPECT_EQ(gone, 1);

  // Ended again, and the view let go before the report reaches the main
  // loop, as the rest's timer does when both fall due together: the end was
  // the view's, and nobody is to start the page again for it.
  ASSERT_TRUE(web.reload());
  ASSERT_TRUE(run_until([] { return finished_loads == 2 && has_web_process(); })) << "the page did not load again";
  struct LetGoFirst {
    shell::gtk::Web& web;
    bool ended = false;
  } let_go{web};
  // Connected after the view's own handler, so it runs once that one has
  // asked for the report, and lets the view go before the report, which
  // waits for an idle main loop.
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](GtkWidget*, int, gpointer data) {
                     auto* first = static_cast<LetGoFirst*>(data);
                     first->ended = true;
                     g_idle_add_full(
                         G_PRIORITY_DEFAULT,
                         +[](gpointer w) -> gboolean {
                           static_cast<shell::gtk::Web*>(w)->release_view();
                           return G_SOURCE_REMOVE;
                         },
                         &first->web, nullptr);
                   }),
                   &let_go);
  ASSERT_TRUE(end_web_process());
  ASSERT_TRUE(run_until([&web] { return !web.has_view(); })) << "the view was not let go";
  ASSERT_TRUE(let_go.ended);
  drain();
  EXPECT_EQ(gone, 1) << "an end reported after its view was let go";

  gtk_widget_destroy(window);
  drain();
}

}  // namespace
