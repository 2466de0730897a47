// The one way the program starts a worker it never joins.
#pragma once

#include <functional>

// Runs the task on a thread of its own that is never joined. A thread that
// cannot start is fatal (panic): the work it was for cannot be done otherwise.
void spawn_detached(std::function<void()> task);
