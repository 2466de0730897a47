// The program's real workers, for the start-up: the system's credential store
// and the program's threads. Kept out of the portable shell, whose tests give
// set-up workers of their own.
#pragma once

#include "shell/startup.hpp"

namespace shell {

[[nodiscard]] Workers program_workers();

}  // namespace shell
