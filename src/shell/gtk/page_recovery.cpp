#include "shell/gtk/page_recovery.hpp"

namespace shell::gtk {

PageRecovery::PageRecovery(Web& web, MainWindow& window, std::function<GtkWidget*()> build_view)
    : web_(web), window_(window), build_view_(std::move(build_view)) {
  web_.on_process_gone([this] { lost(); });
  // Shown by the user while the notice is up: one more try.
  window_.on_shown([this] {
    if (policy_.retry()) bring_back(true);
  });
}

void PageRecovery::lost() {
  switch (policy_.failed(RestartPolicy::Clock::now())) {
    case RestartPolicy::Step::restart: web_.reload(); break;
    case RestartPolicy::Step::give_up:
      // The view and its context go, as at a rest. A WebDriver session
      // holds its view: that stays, as the engine left it.
      if (web_.release_view()) window_.show_notice(page_given_up_notice());
      break;
  }
}

void PageRecovery::restore() { bring_back(policy_.retry()); }

// A page let go, at a rest or given up, is built anew; a fresh page asks for
// the current state itself, as at start.
void PageRecovery::bring_back(bool retried) {
  if (!web_.has_view()) {
    window_.put_view(build_view_());
  } else if (retried) {
    web_.reload();
  }
}

}  // namespace shell::gtk
