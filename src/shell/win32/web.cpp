#include "shell/win32/web.hpp"

#include <algorithm>

#include "shell/app.hpp"
#include "shell/page_channel.hpp"
#include "shell/win32/minimized_rest.hpp"
#include "shell/win32/webview2_host.hpp"
#include "win/wide.hpp"

namespace shell::win32 {

namespace {

constexpr int kButtonId = 100;
// Posted to the window by the page's drag region; the window's move starts
// when it arrives, outside the runtime's handler.
constexpr UINT kMoveMessage = WM_APP + 0x40;
// In pixels at 96 dpi.
constexpr int kMargin = 32;
constexpr int kTextWidth = 340;
constexpr int kTextHeight = 110;
constexpr int kGap = 16;
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 32;
// Light text on the configured dark ground.
constexpr COLORREF kTextColour = RGB(0xE6, 0xE8, 0xEB);

COLORREF colour_of(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

}  // namespace

Web::Web(App& app, std::function<void(const std::string&)> open_url, std::chrono::milliseconds release_delay)
    : app_(app),
      open_url_(std::move(open_url)),
      release_delay_(release_delay),
      address_(page_url(app.context().window)) {}

Web::~Web() {
  if (font_) DeleteObject(font_);
  if (ground_) DeleteObject(ground_);
}

void Web::create_view(HWND parent) {
  parent_ = parent;
  ground_ = CreateSolidBrush(colour_of(app_.context().window.background_rgb));
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The notice waits hidden until the page turns out to be unavailable.
  text_ = CreateWindowExW(0, L"STATIC", win::widen(kRuntimeNotice).c_str(), WS_CHILD | SS_CENTER | SS_NOPREFIX,
                          0, 0, 0, 0, parent, nullptr, instance, nullptr);
  button_ = CreateWindowExW(0, L"BUTTON", win::widen(kRuntimeButton).c_str(),
                            WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
  dpi_ = GetDpiForWindow(parent);
  set_fonts();
  RECT client{};
  GetClientRect(parent, &client);
  resize(client.right - client.left, client.bottom - client.top);
  rest_ = std::make_unique<Rest>(parent, [this] { release_page(); }, [this] { restore_page(); }, release_delay_);
  start_page();
}

void Web::release_page() {
  // Closes the view and lets go of the runtime's objects, a creation still
  // under way included; the runtime's processes end once nothing holds them.
  if (host_) address_.left_at(host_->source());
  host_.reset();
  // The notice stays: it tries the runtime again when the window comes back.
  if (state_ != State::notice) state_ = State::resting;
}

void Web::restore_page() {
  // A fresh page asks for the current state itself, as at start.
  if (state_ == State::resting) start_page();
}

void Web::start_page() {
  state_ = State::starting;
  host_.reset();
  WebView2Host::Events events;
  events.ready = [this] {
    state_ = State::page;
    show_notice(false);
  };
  events.failed = [this] {
    state_ = State::notice;
    show_notice(true);
  };
  events.open_url = open_url_;
  events.move_window = [this] { PostMessageW(parent_, kMoveMessage, 0, 0); };
  host_ = WebView2Host::start(app_, parent_, address_.next(), std::move(events));
}

void Web::show_notice(bool shown) {
  for (HWND control : {text_, button_}) {
    if (control) ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
  }
}

void Web::set_fonts() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_)) return;
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  if (!font) return;
  for (HWND control : {text_, button_}) {
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (font_) DeleteObject(font_);
  font_ = font;
}

void Web::resize(int width, int height) {
  if (host_ && state_ == State::page) host_->resize(width, height);
  if (!text_ || !button_) return;
  auto px = [this](int v) { return MulDiv(v, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI); };
  const int text_width = std::max(0, std::min(px(kTextWidth), width - 2 * px(kMargin)));
  const int block = px(kTextHeight) + px(kGap) + px(kButtonHeight);
  const int top = std::max(px(kMargin), (height - block) / 2);
  MoveWindow(text_, (width - text_width) / 2, top, text_width, px(kTextHeight), TRUE);
  MoveWindow(button_, (width - px(kButtonWidth)) / 2, top + px(kTextHeight) + px(kGap), px(kButtonWidth),
             px(kButtonHeight), TRUE);
}

std::optional<LRESULT> Web::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (rest_) {
    if (auto handled = rest_->handle(message, wparam, lparam)) return handled;
  }
  switch (message) {
    case kMoveMessage:
      // The system's move loop, as if the title bar had been pressed.
      ReleaseCapture();
      SendMessageW(parent_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kButtonId && HIWORD(wparam) == BN_CLICKED) {
        open_url_(std::string(kRuntimeDownloadUrl));
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) == text_ && ground_) {
        const auto dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, kTextColour);
        SetBkColor(dc, colour_of(app_.context().window.background_rgb));
        return reinterpret_cast<LRESULT>(ground_);
      }
      break;
    case WM_SHOWWINDOW:
      if (wparam && state_ == State::notice) start_page();
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && state_ == State::notice) start_page();
      break;
    case WM_DPICHANGED:
      dpi_ = HIWORD(wparam);
      set_fonts();
      break;  // the window still takes the suggested size
    default:
      break;
  }
  return std::nullopt;
}

void Web::emit(std::string_view event, std::string_view payload_json) {
  if (host_ && state_ == State::page) host_->post(event_message(event, payload_json));
}

}  // namespace shell::win32
