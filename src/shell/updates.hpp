// The update flow as the shell calls it. The shell holds one of these; until
// the updater plugs in its own (App::set_updates, before the start-up runs),
// nothing is ever held and nothing is checked. An implementation reaches the
// engine (App::shared), the dialogs (App::dialogs) and the tray
// (App::refresh_tray) through the App it was made with.
#pragma once

#include <optional>
#include <string>

namespace shell {

class Updates {
 public:
  virtual ~Updates() = default;
  // The start-up's update thread: called once, right after the engine is
  // managed and before the tray exists; returns at once.
  virtual void start() {}
  // The version of an update downloaded and waiting for a restart.
  virtual std::optional<std::string> pending_version() { return std::nullopt; }
  // The beta preference changed (may drop a held pre-release and refresh the tray).
  virtual void beta_changed(bool /*enabled*/) {}
  // The user asked for a check: the restart prompt when one is held, else a check.
  virtual void check_updates() {}
  // The tray's "update" item: installs the held update.
  virtual void install_pending() {}
};

}  // namespace shell
