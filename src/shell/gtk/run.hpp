// The program's entry on Linux: builds the application and runs its event loop.
#pragma once

namespace shell {

// Returns the process's exit status when the event loop ends.
int run(int argc, char** argv);

}  // namespace shell
