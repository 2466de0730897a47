// What fills the main window: the page in a WebView2 view. Without the
// runtime, with one too old, or when it fails to start (always under Wine,
// which has none), the window shows a short notice that says which, with a
// button to the runtime's download page, while the tracker, the tray and the
// server link run as usual; the shell showing the window (the tray's "Open",
// a second start) or the window coming back from a rest tries the runtime
// again. While the window stays minimized the view is let go
// (minimized_release.hpp), so the runtime's processes end, and it is built
// again when the window is shown. A page lost with the runtime's processes is
// brought back where it was, unless it is lost too often (page_recovery.hpp
// decides, and asks this for what it needs): the window then says so, and
// showing it again tries once more.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/minimized_release.hpp"
#include "shell/navigation.hpp"
#include "shell/win32/webview2_host.hpp"
#include "shell/win32/webview2_runtime.hpp"
#include "win/com.hpp"
#include "win/gdi.hpp"

namespace shell {
class App;
}

namespace shell::win32 {

class MinimizedRelease;

inline constexpr std::string_view kRuntimeDownloadUrl = "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr std::string_view kRuntimeButton = "Get WebView2";

// What the window says when the runtime cannot show the page.
[[nodiscard]] std::string runtime_notice(const RuntimeTrouble& trouble);
// What it says when the page was lost too often and is left alone.
[[nodiscard]] std::string page_lost_notice();

class Web {
 public:
  // `open_url` opens an address with the system's handler; the view is let
  // go once the window has stayed minimized for `release_delay`; `now` is the
  // clock of the view's reports (WebView2Host::start).
  Web(App& app, std::function<void(const std::string&)> open_url,
      std::chrono::milliseconds release_delay = kReleaseDelay, HostClock now = {});
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;
  ~Web();

  // Fills the window's client area; the main thread only.
  void create_view(HWND parent);
  // Lays the content out in a client area of that size.
  void resize(int width, int height);
  // Messages of the parent window that belong to the content (its controls'
  // commands and colours); a value when handled.
  std::optional<LRESULT> handle(UINT message, WPARAM wparam, LPARAM lparam);
  // Sends an event to the page; the main thread only. Without a page there
  // is no one to tell.
  void emit(std::string_view event, std::string_view payload_json);

  // resting: the view let go while the window is minimized.
  enum class State { starting, page, notice, resting };
  State state() const { return state_; }

  // The shell shows the window (the tray's item, a second start), even one
  // already in front: a notice's page is tried once more. So it is when the
  // window comes back from a rest; activating it alone tries nothing.
  void try_again();

  // What the page's recovery (page_recovery.hpp) hears and does. `lost` runs
  // on the main thread, outside the runtime's handlers, when the page was
  // lost with a process of the runtime; `shown` at each try_again, before a
  // runtime that was missing or did not start is looked for again.
  void on_page_lost(std::function<void(PageLoss)> lost) { lost_ = std::move(lost); }
  void on_shown(std::function<void()> shown) { shown_ = std::move(shown); }
  // The same view loads the page again where it was, after its render
  // process ended; false without a view.
  bool reload();
  // The view is let go and built anew, as after a rest.
  void rebuild();
  // The page is let go, and the window says it was lost too often.
  void give_up();

 private:
  void set_fonts();
  void start_page();
  // The notice with `text`, and the runtime's button when `runtime`.
  void show_notice(const std::string& text, bool runtime);
  void hide_notice();
  int text_height(int width) const;
  void let_page_go();
  void release_page();
  void restore_page();

  App& app_;
  std::function<void(const std::string&)> open_url_;
  std::chrono::milliseconds release_delay_;
  HostClock now_;
  HWND parent_ = nullptr;
  HWND text_ = nullptr;
  HWND button_ = nullptr;
  win::GdiObject<HBRUSH> ground_;
  win::GdiObject<HFONT> font_;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  int width_ = 0;  // the client area's size
  int height_ = 0;
  State state_ = State::starting;
  PageAddress address_;  // where the page opens: where it was, after a rest
  // The views' apartment: joined as the first view starts, left only after
  // the last has gone. The program's Web lasts until the process ends.
  std::optional<win::ComApartment> apartment_;
  std::unique_ptr<WebView2Host> host_;
  std::uint32_t host_serial_ = 0;  // which host a loss posted to the window was of
  std::function<void(PageLoss)> lost_;
  std::function<void()> shown_;
  std::unique_ptr<MinimizedRelease> minimized_;
};

}  // namespace shell::win32
