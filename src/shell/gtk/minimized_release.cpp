/*
 * Connects a GTK window's iconified state to shell::MinimizedRelease and gives that rule a GLib
 * timer. on_state reports each change of the iconified flag as minimized or shown. The Timer runs
 * its due callback once, after the delay rounded up to whole seconds, and start replaces any
 * pending run. The destructor disconnects the signal handler, so a later state event never reaches
 * a destroyed object.
 */
#include "shell/gtk/minimized_release.hpp"

#include <memory>

namespace shell::gtk {

namespace {

class Timer final : public ReleaseTimer {
 public:
  ~Timer() override { stop(); }
  void start(std::chrono::milliseconds delay, std::function<void()> due) override {
    stop();
    due_ = std::move(due);
    // Whole seconds, so the wake-up joins the loop's others.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(delay).count();
    source_ = g_timeout_add_seconds(
        static_cast<guint>(seconds),
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<Timer*>(data);
          // Zeroed before due_ runs: the source ends on return, so a stop() or start() called from
          // due_ does not remove it a second time.
          self->source_ = 0;
          self->due_();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  void stop() override {
    if (source_) g_source_remove(source_);
    source_ = 0;
  }

 private:
  guint source_ = 0;
  std::function<void()> due_;
};

}  // namespace

MinimizedRelease::MinimizedRelease(GtkWindow* window, std::function<void()> release, std::function<void()> restore)
    : window_(window), minimized_(std::make_unique<Timer>(), std::move(release), std::move(restore)) {
  handler_ = g_signal_connect(window_, "window-state-event", G_CALLBACK(&MinimizedRelease::on_state), this);
}

MinimizedRelease::~MinimizedRelease() {
  if (handler_) g_signal_handler_disconnect(window_, handler_);
}

gboolean MinimizedRelease::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<MinimizedRelease*>(data);
  if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
    if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
      self->minimized_.minimized();
    } else {
      self->minimized_.shown();
    }
  }
  // FALSE lets the window's other handlers see the event too.
  return FALSE;
}

}  // namespace shell::gtk
