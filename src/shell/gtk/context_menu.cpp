#include "shell/gtk/context_menu.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>

namespace shell::gtk {

namespace {

// WebKit offers these for a selection (copy) and in an editable field (cut,
// copy, paste), each only where it applies.
constexpr std::array kTextEditing = {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                     WEBKIT_CONTEXT_MENU_ACTION_PASTE};

bool text_editing(WebKitContextMenuItem* item) {
  return !webkit_context_menu_item_is_separator(item) &&
         std::ranges::find(kTextEditing, webkit_context_menu_item_get_stock_action(item)) != kTextEditing.end();
}

}  // namespace

bool keep_text_editing(WebKitContextMenu* menu) {
  // Removing an item may release it; the next one is found first.
  for (GList* at = webkit_context_menu_get_items(menu); at;) {
    auto* item = static_cast<WebKitContextMenuItem*>(at->data);
    at = at->next;
    if (!text_editing(item)) webkit_context_menu_remove(menu, item);
  }
  return webkit_context_menu_get_n_items(menu) > 0;
}

}  // namespace shell::gtk
