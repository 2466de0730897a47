// The one way the program starts a worker it never joins.
#pragma once

#include <functional>

// Runs the task on a thread of its own that is never joined. A thread that
// cannot start is fatal (panic "failed to spawn thread"): the work it was for
// cannot be done otherwise.
void spawn_detached(std::function<void()> task);

// The same for work whose failure the program drops anyway (a dialog, an
// address handed to the system): a thread that cannot start drops the task
// too, unrun, and says so with false.
bool try_spawn_detached(std::function<void()> task);
