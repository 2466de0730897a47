// The tray: its tooltip and menu, rebuilt whole from every snapshot, and what
// each menu item does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform.hpp"

namespace engine {
struct Snapshot;
}

namespace shell {

class App;

inline constexpr std::string_view kTrayId = "main";
// The item that shows the main window; notices name it to the user.
inline constexpr std::string_view kOpenWindowItem = "Open vemlo Desktop";

// "Paused", "Away", "Now: <app>" or "Tracking", the first that holds.
[[nodiscard]] std::string status_text(const engine::Snapshot& snapshot);
// Hours (not wrapped at a day) and two-digit minutes: 0:00, 1:05, 25:30.
[[nodiscard]] std::string time_text(std::int64_t today_ms);
// The tooltip and the items, in order; "update" only while an update is held.
[[nodiscard]] TrayMenu tray_menu(const engine::Snapshot& snapshot, std::int64_t today_ms,
                                 const std::optional<std::string>& pending_version);

// The tray's menu-event handler, on the main loop.
void on_tray_menu(App& app, std::string_view id);

}  // namespace shell
