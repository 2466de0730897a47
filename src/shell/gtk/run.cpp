#include "shell/gtk/run.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "shell/assembly.hpp"
#include "shell/gtk/platform.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/minimized_release.hpp"
#include "shell/gtk/page_recovery.hpp"
#include "shell/gtk/proxies.hpp"
#include "shell/gtk/web.hpp"
#include "shell/gtk/web_engine.hpp"
#include "shell/startup.hpp"
#include "shell/tray.hpp"
#include "store/files.hpp"

namespace shell {

namespace {

// Everything the running program holds; lives until the process ends.
struct Program {
  GtkApplication* application = nullptr;
  std::unique_ptr<gtk::GtkPlatform> platform;
  gtk::GtkDialogs dialogs;
  std::unique_ptr<Assembly> assembly;
  std::unique_ptr<gtk::Web> web;
  std::unique_ptr<gtk::MainWindow> window;
  std::unique_ptr<gtk::PageRecovery> recovery;
  std::unique_ptr<gtk::MinimizedRelease> minimized;
};

// The first start: the window and its page, then the set-up hook.
int start(Program& p) {
  App& app = *p.assembly->app;
  p.web = std::make_unique<gtk::Web>(app, [&p] {
    if (p.window) p.window->start_dragging();
  });
  const auto close_window = [&p] {
    if (p.window) p.window->close();
  };
  p.window = std::make_unique<gtk::MainWindow>(p.application, app.context().window, p.web->create_view(close_window));
  p.recovery = std::make_unique<gtk::PageRecovery>(*p.web, *p.window,
                                                   [&p, close_window] { return p.web->create_view(close_window); });
  p.minimized = std::make_unique<gtk::MinimizedRelease>(
      p.window->widget(), [&p] { p.web->release_view(); }, [&p] { p.recovery->restore(); });
  p.platform->attach(p.web.get(), p.window.get());
  p.platform->on_tray_item([&app](std::string_view id) { on_tray_menu(app, id); });

  const auto data_dir =
      store::linux_app_data_dir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), app.context().identifier);
  return p.assembly->run_setup(data_dir) ? 0 : 1;
}

}  // namespace

int run(int argc, char** argv) {
  static Program p;  // reached from the toolkit's callbacks until the process ends
  if (!gtk::open_display()) {
    std::fprintf(stderr, "vemlo: no display to show the window on (is DISPLAY set?)\n");
    return 1;
  }
  Context context = build_context();
  p.application = gtk_application_new(context.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  if (!p.application) {
    std::fprintf(stderr, "error while building vemlo Desktop\n");
    std::abort();
  }
  g_set_application_name(context.product_name.c_str());
  p.platform = std::make_unique<gtk::GtkPlatform>(p.application, context.identifier, context.product_name);
  p.assembly = std::make_unique<Assembly>(std::move(context), *p.platform, p.dialogs,
                                          std::make_shared<const gtk::DesktopProxies>(),
                                          std::vector<std::string>(argv, argv + argc));

  // The first instance handles its own command line; a later start hands its
  // command line over here and ends.
  g_signal_connect(p.application, "command-line",
                   G_CALLBACK(+[](GApplication*, GApplicationCommandLine* cmd, gpointer) -> int {
                     if (g_application_command_line_get_is_remote(cmd)) {
                       on_second_instance(*p.assembly->app);
                       return 0;
                     }
                     const int status = start(p);
                     if (status != 0) g_application_quit(G_APPLICATION(p.application));
                     return status;
                   }),
                   nullptr);
  g_signal_connect(p.application, "shutdown", G_CALLBACK(+[](GApplication*, gpointer) {
                     if (p.assembly->set_up) on_run_event(*p.assembly->app, RunEvent::exit);
                   }),
                   nullptr);
  // The session's end (SIGTERM, SIGINT, SIGHUP) goes through the normal exit,
  // so the running span is ended and saved as on a quit from the tray.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        sig,
        +[](gpointer) -> gboolean {
          g_application_quit(G_APPLICATION(p.application));
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
  const int status = g_application_run(G_APPLICATION(p.application), argc, argv);
  // Worker threads are never joined: the process ends under them.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace shell
