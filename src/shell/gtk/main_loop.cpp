/*
 * Boxes the work on the heap and queues it on GLib's default main context, whose destroy callback
 * deletes the box once the work has run.
 */
#include "shell/gtk/main_loop.hpp"

#include <glib.h>

namespace shell::gtk {

void on_main_loop(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace shell::gtk
