#include "shell/win32/page_recovery.hpp"

namespace shell::win32 {

PageRecovery::PageRecovery(Web& web) : web_(web) {
  web_.on_page_lost([this](PageLoss loss) { lost(loss); });
  // Shown by the user while the notice is up: one more try.
  web_.on_shown([this] {
    if (policy_.retry()) web_.rebuild();
  });
}

// The page comes back where it was: into the same view after its render
// process, in a view built anew (as after a rest) when the runtime's browser
// process is gone or the page is stuck, since closing the view ends a stuck
// process where a reload may wait for it. Lost too often, it is left alone
// until the user shows the window again.
void PageRecovery::lost(PageLoss loss) {
  switch (policy_.failed(RestartPolicy::Clock::now())) {
    case RestartPolicy::Step::restart:
      if (loss == PageLoss::render_exited) {
        web_.reload();
      } else {
        web_.rebuild();
      }
      break;
    case RestartPolicy::Step::give_up: web_.give_up(); break;
  }
}

}  // namespace shell::win32
