// The program's entry on Windows: one instance per session, the window, the
// tray and the tracker, then the main thread's message loop.
#pragma once

#include <string_view>

namespace shell {

// The package runs the program with this argument while it removes it (but
// not when an update replaces it), before the program's file goes: the
// program then asks a running instance to quit as "Quit vemlo" does and
// waits a few seconds for it to end, takes away what it set up for the user
// outside its folder, start at login, and ends. The data folder and the
// stored token stay. The package's build reads it from here.
inline constexpr std::string_view kUninstallArg = "--uninstall";

// Returns only when the program cannot start, or after the uninstall step;
// otherwise the process ends with the loop's exit code. The arguments come
// from the wide command line (main's own are in the ANSI code page and lose
// characters).
int run();

}  // namespace shell
