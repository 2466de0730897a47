// Hands work to the GTK main loop from any thread. On the main thread the
// work runs at once.
#pragma once

#include <functional>

namespace shell::gtk {

void on_main_loop(std::function<void()> work);

}  // namespace shell::gtk
