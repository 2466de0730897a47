// What the portable shell asks of the desktop toolkit. The toolkit layer
// (gtk/ on Linux, win32/ on Windows) implements these; tests use fakes. Every
// operation may be called from any thread: the toolkit layer carries it out on
// its main loop.
// Failures are dropped inside the layer, as the shell's callers expect.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct TrayItem {
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = true;
  bool operator==(const TrayItem&) const = default;
  bool separator() const { return id.empty(); }
};

struct TrayMenu {
  std::string tooltip;
  std::vector<TrayItem> items;
  bool operator==(const TrayMenu&) const = default;
};

// The web-view window labelled "main".
class Window {
 public:
  virtual ~Window() = default;
  virtual void show() = 0;
  virtual void unminimize() = 0;
  virtual void focus() = 0;
  virtual void minimize() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Sends the event with its JSON payload to every page of the application.
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;
  // The tray "main": created once by the start-up (an error text when it
  // cannot be), then its tooltip and menu replaced whole. Without a tray
  // set_tray does nothing.
  [[nodiscard]] virtual std::string create_tray(std::span<const unsigned char> png, std::string_view tooltip) = 0;
  virtual void set_tray(TrayMenu menu) = 0;
  // With the system's default handler for the address.
  virtual void open_url(const std::string& url) = 0;
  // Start at login with the single argument "--hidden", or not.
  virtual void set_launch_at_login(bool enabled) = 0;
  // The main window when it exists; valid on the main loop only.
  virtual Window* main_window() = 0;
  // Ends the event loop; the exit event follows.
  virtual void exit(int code) = 0;
  // Takes the tray icon away before something else ends the process under
  // it, and returns once it is gone. A toolkit whose icon goes with its
  // process needs nothing here.
  virtual void remove_tray() {}
};

// Message dialogs: never modal to the caller, answers come on the main loop.
class Dialogs {
 public:
  enum class Kind { info, warning, error };
  virtual ~Dialogs() = default;
  virtual void message(std::string title, std::string text, Kind kind) = 0;
  // Two buttons; `answer` gets true for the first.
  virtual void ask(std::string title, std::string text, std::string yes, std::string no,
                   std::function<void(bool)> answer) = 0;
};

}  // namespace shell
