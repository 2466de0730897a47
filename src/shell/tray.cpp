#include "shell/tray.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/snapshot.hpp"
#include "shell/action_calls.hpp"
#include "shell/app.hpp"

namespace shell {

std::string status_text(const engine::Snapshot& s) {
  if (s.prefs.paused) return "Paused";
  if (s.idle) return "Away";
  if (s.open) return "Now: " + s.open->app;
  return "Tracking";
}

std::string time_text(std::int64_t today_ms) {
  const std::int64_t ms = std::max<std::int64_t>(today_ms, 0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(ms / 3'600'000),
                static_cast<long long>((ms / 60'000) % 60));
  return buf;
}

TrayMenu tray_menu(const engine::Snapshot& s, std::int64_t today_ms,
                   const std::optional<std::string>& pending_version) {
  const std::string status = status_text(s);
  TrayMenu m;
  m.tooltip = "vemlo · " + status;
  auto add = [&](std::string id, std::string text, bool enabled = true) {
    m.items.push_back({std::move(id), std::move(text), enabled});
  };
  add("now", status, false);
  add("today", "Today: " + time_text(today_ms), false);
  add("", "", false);
  if (!s.connection) add("log-in", "Log in to vemlo…");
  add("open", std::string(kOpenWindowItem));
  if (s.connection) add("open-vemlo", "Open vemlo in the browser");
  if (s.prefs.paused) {
    add("resume", "Resume tracking");
  } else {
    add("pause", "Pause tracking");
  }
  add("", "", false);
  if (pending_version) add("update", "Restart to update to " + *pending_version);
  add("quit", "Quit vemlo");
  return m;
}

namespace {

// The action runs on a thread of its own so that its requests never stall
// the event loop; the engine lock serialises it with everything else.
void act_on_thread(App& app, TrayAction action) {
  engine::Shared shared = app.shared_or_panic();
  app.spawn([shared = std::move(shared), action] { run_tray_action(shared, action); });
}

}  // namespace

void on_tray_menu(App& app, std::string_view id) {
  if (id == "open") {
    show_main_window(app);
  } else if (id == "quit") {
    app.platform().exit(0);
  } else if (id == "update") {
    app.updates().install_pending();
  } else if (id == "log-in") {
    show_main_window(app);
    act_on_thread(app, TrayAction::connect);
  } else if (id == "pause") {
    act_on_thread(app, TrayAction::pause);
  } else if (id == "resume") {
    act_on_thread(app, TrayAction::resume);
  } else if (id == "open-vemlo") {
    act_on_thread(app, TrayAction::open_vemlo);
  }
}

}  // namespace shell
