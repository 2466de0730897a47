// What fills the main window: the page in a WebView2 view. Without the
// runtime, or when it fails to start (always under Wine, which has none), the
// window shows a short notice with a button to the runtime's download page,
// while the tracker, the tray and the server link run as usual; showing or
// activating the window (the tray's "Open") tries the runtime again. While
// the window stays minimized the view is let go (minimized_rest.hpp), so the runtime's
// processes end, and it is built again when the window is shown.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/minimized_rest.hpp"
#include "shell/navigation.hpp"

namespace shell {
class App;
}

namespace shell::win32 {

class WebView2Host;
class Rest;

inline constexpr std::string_view kRuntimeDownloadUrl = "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr std::string_view kRuntimeNotice =
    "vemlo Desktop shows its window through the Microsoft Edge WebView2 Runtime, which is not installed "
    "on this computer.\n\nTracking goes on while this window is open or minimized. Closing it quits vemlo Desktop.";
inline constexpr std::string_view kRuntimeButton = "Get WebView2";

class Web {
 public:
  // `open_url` opens an address with the system's handler; the view is let
  // go once the window has stayed minimized for `release_delay`.
  Web(App& app, std::function<void(const std::string&)> open_url,
      std::chrono::milliseconds release_delay = kReleaseDelay);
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

 private:
  void set_fonts();
  void start_page();
  void show_notice(bool shown);
  void release_page();
  void restore_page();

  App& app_;
  std::function<void(const std::string&)> open_url_;
  std::chrono::milliseconds release_delay_;
  HWND parent_ = nullptr;
  HWND text_ = nullptr;
  HWND button_ = nullptr;
  HBRUSH ground_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  State state_ = State::starting;
  PageAddress address_;  // where the page opens: where it was, after a rest
  std::unique_ptr<WebView2Host> host_;
  std::unique_ptr<Rest> rest_;
};

}  // namespace shell::win32
