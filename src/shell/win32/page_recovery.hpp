// The Windows side of bringing the page back after a process of the runtime
// took it: the view's losses and the window's showing, handed to the shell's
// restart policy (shell/restart_policy.hpp), and what it decides carried out
// on the view and the window.
#pragma once

#include "shell/restart_policy.hpp"
#include "shell/win32/web.hpp"

namespace shell::win32 {

class PageRecovery {
 public:
  // Hears `web`'s losses and showings from now on; outlived by `web`.
  explicit PageRecovery(Web& web);
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

 private:
  void lost(PageLoss loss);

  Web& web_;
  RestartPolicy policy_;
};

}  // namespace shell::win32
