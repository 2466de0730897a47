// The page in a WebKit view: the web context and its "vemlo" scheme, the
// page's door carried over WebKit's script messages, events to the page,
// automation for WebDriver, and the ends of the page's web process. The page
// channel (page_channel.hpp) decides what is served and answered;
// web_engine.hpp tunes the engine's processes; context_menu.hpp trims the
// engine's menu. Of the layer's files only these three include WebKit.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace shell {
class App;
}

namespace shell::gtk {

class Web {
 public:
  // `start_drag` is called for the page's startDragging().
  Web(App& app, std::function<void()> start_drag);
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;
  // The view and its context end with it, so nothing of the engine calls
  // back into a Web that has gone.
  ~Web();

  // The main window's view: loads the page, unless a WebDriver session drives
  // it. Either way the view shows nothing but the page.
  GtkWidget* create_view(std::function<void()> close_window);
  // Destroys the view and its context (and so ends the web and network
  // processes) unless automation drives it; true when it did. create_view
  // builds both again later.
  bool release_view();
  bool has_view() const;
  // `gone` runs on the main loop when the view's web process ended by itself
  // (a crash, the engine's memory limit, the system's out-of-memory killer):
  // the view then shows its last picture and answers nothing until reload.
  // An end reported while the view is let go is no one's: it never runs.
  void on_process_gone(std::function<void()> gone);
  // Loads the page again in the view, where it was; false without a view.
  bool reload();
  // Sends an event to the page; the main loop only.
  void emit(std::string_view event, std::string_view payload_json);
  bool automation() const { return automation_; }

 private:
  void build_context();
  void drop_view();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool automation_;
};

}  // namespace shell::gtk
