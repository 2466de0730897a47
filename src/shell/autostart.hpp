// Start at login: on Linux an XDG autostart entry, on Windows a Run value,
// each running the program with "--hidden".
#pragma once

#include <string>
#include <string_view>

namespace shell {

// One argument of a desktop entry's Exec key, quoted when it needs it.
[[nodiscard]] std::string desktop_exec_arg(std::string_view arg);
// The whole .desktop file.
[[nodiscard]] std::string autostart_entry(std::string_view program, std::string_view name, std::string_view comment);

// The Run value's command: the program's path in quotes (it may hold blanks),
// then the argument.
[[nodiscard]] std::string run_entry_command(std::string_view program);

}  // namespace shell
