/*
 * Lets the page go once the window has stayed minimized for kReleaseDelay and rebuilds it when the
 * window is shown. on_state turns iconified changes into minimized or shown. timer_ and released_
 * keep release_ and restore_ paired: each runs at most once per minimize.
 */
#include "shell/gtk/rest.hpp"

#include "common/memory.hpp"

namespace shell::gtk {

Rest::Rest(GtkWindow* window, std::function<void()> release, std::function<void()> restore)
    : window_(window), release_(std::move(release)), restore_(std::move(restore)) {
  handler_ = g_signal_connect(window_, "window-state-event", G_CALLBACK(&Rest::on_state), this);
}

Rest::~Rest() {
  if (timer_) g_source_remove(timer_);
  if (handler_) g_signal_handler_disconnect(window_, handler_);
}

gboolean Rest::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<Rest*>(data);
  if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
    if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
      self->minimized();
    } else {
      self->shown();
    }
  }
  return FALSE;
}

void Rest::minimized() {
  // A repeated minimized report, or one after the release, starts no second timer.
  if (timer_ || released_) return;
  timer_ = g_timeout_add_seconds(static_cast<guint>(kReleaseDelay.count()), +[](gpointer data) -> gboolean {
    auto* self = static_cast<Rest*>(data);
    self->timer_ = 0;
    self->released_ = true;
    self->release_();
    // The view's share of the heap is free now; keep none of it.
    memory::give_back();
    return G_SOURCE_REMOVE;
  }, this);
}

void Rest::shown() {
  if (timer_) {
    g_source_remove(timer_);
    timer_ = 0;
  }
  // Shown before the delay ran out: the page was never let go, so nothing is rebuilt.
  if (!released_) return;
  released_ = false;
  restore_();
}

}  // namespace shell::gtk
