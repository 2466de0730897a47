// The application shell as the engine sees it. The engine calls these only
// with its lock released (set_launch_at_login before locking), so the shell
// may lock the engine itself from inside any of them.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct Snapshot;

class Host {
 public:
  virtual ~Host() = default;

  // Hands the page and the tray a fresh state.
  virtual void changed(const Snapshot& snapshot, std::int64_t today_total_ms) = 0;
  // Today's total reached a new whole minute while nothing else changed: the
  // tray shows it; the page counts a running span by itself and hears nothing.
  virtual void today_advanced(const Snapshot& snapshot, std::int64_t today_total_ms) = 0;
  // Opens the address with the system's default handler; failures stay in the shell.
  virtual void open_url(const std::string& url) = 0;
  virtual void set_launch_at_login(bool enabled) = 0;
  // Tells the update flow about the new beta preference.
  virtual void beta_changed(bool beta) = 0;
  // Starts a manual update check and returns at once.
  virtual void check_updates() = 0;
};

}  // namespace engine
