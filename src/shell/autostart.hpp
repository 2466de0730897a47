// Start at login on Linux: an XDG autostart entry that runs the program with
// "--hidden".
#pragma once

#include <string>
#include <string_view>

namespace shell {

// One argument of a desktop entry's Exec key, quoted when it needs it.
[[nodiscard]] std::string desktop_exec_arg(std::string_view arg);
// The whole .desktop file.
[[nodiscard]] std::string autostart_entry(std::string_view program, std::string_view name, std::string_view comment);

}  // namespace shell
