// The page in a WebView2 view: the environment and controller started from
// the runtime's library, the page served from memory at its origin, the
// door and the bridge over the view's message channel, the view kept on the
// page, its right-click menu cut down to what acts on text, and the loss of
// its processes reported. The portable page channel decides everything; this
// only carries the texts between it and the runtime.
//
// Each answer goes only to the document that asked for it: the view's
// messages go to whatever document it shows when they are posted, each
// document numbers its calls from 1, and an answer comes later, from a
// worker. An answer whose document has gone (reloaded, navigated, its
// process lost) is dropped; one whose document is still there is posted,
// whatever navigation started meanwhile and came to nothing.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/win32/webview2_runtime.hpp"
#include "win/com.hpp"

namespace shell {
class App;
}

namespace shell::win32 {

// What became of the page's processes, as the runtime reports it; only
// losses that take the top document with them.
enum class PageLoss {
  render_exited,   // the document's render process ended; the view stays
  browser_exited,  // the runtime's browser process ended, and closed the view
  unresponsive,    // the document's render process stopped answering, and still does
};

// The runtime repeats its report of a stuck render process every few seconds
// while the hang lasts. A report counts as "still stuck" only when it comes
// within this long of the last one, with no sign of life from the view
// between them (a message from it, a new document): a short hang now and
// another hours later are two hangs waited out, not one.
inline constexpr std::chrono::seconds kStillStuckWithin{15};

// The host's clock, which a test may give.
using HostClock = std::function<std::chrono::steady_clock::time_point()>;

// The apartment a view's thread joins (win::ComApartment) and keeps while
// any view of its lives: the runtime's objects belong to it.
inline constexpr DWORD kViewApartment = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE;

class WebView2Host {
 public:
  struct Events {
    std::function<void()> ready;                        // the view shows the page
    std::function<void(const RuntimeTrouble&)> failed;  // no runtime, or it could not start
    // The page was lost with a process of the runtime; called inside the
    // runtime's handler, where the view may not be let go.
    std::function<void(PageLoss)> lost;
    std::function<void(const std::string&)> open_url;
    // The page's drag region was pressed. Called inside the runtime's event
    // handler, where no modal loop may run: the move itself comes later.
    std::function<void()> move_window;
  };

  // Starts at once; each outcome arrives through `events` on the main thread,
  // perhaps before the constructor returns. `apartment` is the main thread's
  // join of kViewApartment, kept past the host; a join that failed fails the
  // view. `parent` is the main window; the view opens `address`, a document
  // of the page's origin. `now` is the clock the runtime's reports are
  // timed by; none is the system's.
  static std::unique_ptr<WebView2Host> start(App& app, const win::ComApartment& apartment, HWND parent,
                                             std::string address, Events events, HostClock now = {});
  WebView2Host(const WebView2Host&) = delete;
  WebView2Host& operator=(const WebView2Host&) = delete;
  ~WebView2Host();

  void resize(int width, int height);
  // Posts an event to the page; the main thread only. With no document of
  // the page in the view (a process lost, an error page) it is dropped.
  void post(std::string_view json);
  // Loads `address` into the same view again, after its render process was
  // lost: the runtime starts a new one.
  void reopen(const std::string& address);
  // The address of the document the view shows; nothing before there is a view.
  std::optional<std::string> source() const;

  struct Impl;

 private:
  explicit WebView2Host(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  // Shared with the runtime's callbacks, which hold it weakly.
  std::shared_ptr<Impl> impl_;
};

}  // namespace shell::win32
