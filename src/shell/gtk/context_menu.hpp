// The page's right-click menu. The engine's own menu is a browser's (Back,
// Forward, Stop, Reload, Inspect) and none of it belongs to the program's
// page; what a person can still do with the page's text stays: copy a
// selection, and cut, copy and paste in a text field.
#pragma once

// As WebKit declares it, so that this header does not bring WebKit along.
typedef struct _WebKitContextMenu WebKitContextMenu;

namespace shell::gtk {

// Takes every other item out of the engine's menu, separators too; true when
// something is left to show, false when the menu is best not shown at all.
bool keep_text_editing(WebKitContextMenu* menu);

}  // namespace shell::gtk
