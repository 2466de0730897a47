// The page in a WebView2 view: the environment and controller started from
// the runtime's library, the page served from memory at its origin, the
// door and the bridge over the view's message channel, and the view kept on
// the page. The portable page channel decides everything; this only carries
// the texts between it and the runtime.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace shell {
class App;
}

namespace shell::win32 {

class WebView2Host {
 public:
  struct Events {
    std::function<void()> ready;   // the view shows the page
    std::function<void()> failed;  // no runtime, or it could not start
    std::function<void(const std::string&)> open_url;
    // The page's drag region was pressed. Called inside the runtime's event
    // handler, where no modal loop may run: the move itself comes later.
    std::function<void()> move_window;
  };

  // Starts at once; each outcome arrives through `events` on the main thread,
  // perhaps before the constructor returns. `parent` is the main window; the
  // view opens `address`, a document of the page's origin.
  static std::unique_ptr<WebView2Host> start(App& app, HWND parent, std::string address, Events events);
  WebView2Host(const WebView2Host&) = delete;
  WebView2Host& operator=(const WebView2Host&) = delete;
  ~WebView2Host();

  void resize(int width, int height);
  // Posts a message to the page; the main thread only.
  void post(std::string_view json);
  // The address of the document the view shows; nothing before there is a view.
  std::optional<std::string> source() const;

  struct Impl;

 private:
  explicit WebView2Host(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  // Shared with the runtime's callbacks, which hold it weakly.
  std::shared_ptr<Impl> impl_;
};

}  // namespace shell::win32
