// The program's entry on Windows: one instance per session, the window, the
// tray and the tracker, then the main thread's message loop.
#pragma once

namespace shell {

// Returns only when the program cannot start; otherwise the process ends
// with the loop's exit code. The arguments come from the wide command line
// (main's own are in the ANSI code page and lose characters).
int run();

}  // namespace shell
