/*
 * Shows GTK message and question dialogs for the Dialogs interface. Both calls hand their work to
 * on_main_loop, where present builds the dialog. present also keeps the answer callback on the
 * heap until the signal connection is torn down.
 */
#include "shell/gtk/dialogs.hpp"

#include <gtk/gtk.h>

#include "shell/gtk/main_loop.hpp"

namespace shell::gtk {

namespace {

GtkMessageType message_type(Dialogs::Kind kind) {
  switch (kind) {
    case Dialogs::Kind::warning: return GTK_MESSAGE_WARNING;
    case Dialogs::Kind::error: return GTK_MESSAGE_ERROR;
    // info, and any value outside the enum, fall through to an information dialog.
    case Dialogs::Kind::info: break;
  }
  return GTK_MESSAGE_INFO;
}

// Shows the dialog and hands its answer (true for the first button) to `answer`.
void present(const std::string& title, const std::string& text, GtkMessageType type, GtkButtonsType buttons,
             const std::string& yes, const std::string& no, std::function<void(bool)> answer) {
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, type, buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(d), title.c_str());
  // A question comes with no stock buttons, so the two labelled ones are added, mapped to accept
  // and reject.
  if (buttons == GTK_BUTTONS_NONE) {
    gtk_dialog_add_button(GTK_DIALOG(d), yes.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_add_button(GTK_DIALOG(d), no.c_str(), GTK_RESPONSE_REJECT);
  }
  // The callback lives on the heap as long as the signal connection does; the destroy notifier
  // passed alongside deletes it.
  auto* boxed = new std::function<void(bool)>(std::move(answer));
  g_signal_connect_data(
      d, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer p) {
        auto& fn = *static_cast<std::function<void(bool)>*>(p);
        // Accept from a question or OK from a message counts as yes; any other response, such as
        // closing the window, counts as no.
        if (fn) fn(response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_OK);
        fn = nullptr;  // answered once
        gtk_widget_destroy(GTK_WIDGET(dialog));
      }),
      boxed, +[](gpointer p, GClosure*) { delete static_cast<std::function<void(bool)>*>(p); }, GConnectFlags{});
  gtk_widget_show(d);
}

}  // namespace

void GtkDialogs::message(std::string title, std::string text, Kind kind) {
  on_main_loop([title = std::move(title), text = std::move(text), kind] {
    // A message carries no callback, and the handler's empty check skips the call.
    present(title, text, message_type(kind), GTK_BUTTONS_OK, {}, {}, nullptr);
  });
}

void GtkDialogs::ask(std::string title, std::string text, std::string yes, std::string no,
                     std::function<void(bool)> answer) {
  // The strings and the callback are copied, since present runs later on the main loop.
  on_main_loop([=] { present(title, text, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, yes, no, answer); });
}

}  // namespace shell::gtk
