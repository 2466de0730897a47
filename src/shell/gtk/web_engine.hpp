// What the web engine's processes are given, tuned for one small local page:
// the environment and GL settled before the display opens, a web context
// with little memory kept and seldom checked, and the engine's libraries
// handed back to the kernel once the view is let go.
#pragma once

#include <string>
#include <vector>

// As WebKit declares it, so that this header does not bring WebKit along.
typedef struct _WebKitWebContext WebKitWebContext;

namespace shell::gtk {

// Opens the display for GTK and WebKit, settling what they read from the
// environment once per process; false when there is none. Called before any
// other thread starts.
bool open_display();
// The variables open_display set for the web engine; programs started for the
// user (their browser) do not get them.
const std::vector<std::string>& engine_variables();

// A new web context for the page, which the caller owns.
WebKitWebContext* new_web_context();

// Asks the kernel to take back the resident pages of the engine's libraries,
// once nothing runs them; nothing where the kernel cannot.
void page_out_engine();

}  // namespace shell::gtk
