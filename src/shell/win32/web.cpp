#include "shell/win32/web.hpp"

#include <algorithm>

#include "shell/app.hpp"
#include "shell/page_channel.hpp"
#include "shell/restart_policy.hpp"
#include "shell/tray.hpp"
#include "shell/win32/minimized_release.hpp"
#include "win/wide.hpp"

namespace shell::win32 {

namespace {

constexpr int kButtonId = 100;
// Posted to the window by the page's drag region; the window's move starts
// when it arrives, outside the runtime's handler.
constexpr UINT kMoveMessage = WM_APP + 0x40;
// Posted when the page was lost with a process of the runtime (the loss in
// wparam, the host's serial in lparam): the view is let go or reloaded
// outside the runtime's handler.
constexpr UINT kLostMessage = WM_APP + 0x41;
// In pixels at 96 dpi.
constexpr int kMargin = 32;
constexpr int kTextWidth = 340;
constexpr int kGap = 16;
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 32;
// Light text on the configured dark ground.
constexpr COLORREF kTextColour = RGB(0xE6, 0xE8, 0xEB);

COLORREF colour_of(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

constexpr std::string_view kThroughRuntime =
    "vemlo Desktop shows its window through the Microsoft Edge WebView2 Runtime";
constexpr std::string_view kWhileOpen =
    "\n\nTracking goes on while this window is open or minimized. Closing it quits vemlo Desktop.";

}  // namespace

std::string runtime_notice(const RuntimeTrouble& trouble) {
  std::string text(kThroughRuntime);
  switch (trouble.kind) {
    case RuntimeTrouble::Kind::missing: text += ", which is not installed on this computer."; break;
    case RuntimeTrouble::Kind::too_old:
      text += ". The one on this computer, version " + win::narrow(trouble.version) +
              ", is too old: vemlo Desktop needs version " + std::to_string(kOldestRuntime) + " or newer.";
      break;
    case RuntimeTrouble::Kind::failed:
      text +=
          ", which is installed on this computer but did not start. Opening the window again from the "
          "tray's \"" +
          std::string(kOpenWindowItem) + "\" tries once more.";
      break;
  }
  return text + std::string(kWhileOpen);
}

std::string page_lost_notice() { return shell::page_given_up_notice() + " Closing this window quits vemlo Desktop."; }

Web::Web(App& app, std::function<void(const std::string&)> open_url, std::chrono::milliseconds release_delay,
         HostClock now)
    : app_(app),
      open_url_(std::move(open_url)),
      release_delay_(release_delay),
      now_(std::move(now)),
      address_(page_url(app.context().window)) {}

Web::~Web() = default;

void Web::create_view(HWND parent) {
  parent_ = parent;
  ground_.reset(CreateSolidBrush(colour_of(app_.context().window.background_rgb)));
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The notice waits hidden until the page turns out to be unavailable.
  text_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_CENTER | SS_NOPREFIX, 0, 0, 0, 0, parent, nullptr, instance,
                          nullptr);
  button_ =
      CreateWindowExW(0, L"BUTTON", win::widen(kRuntimeButton).c_str(), WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0,
                      0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
  dpi_ = GetDpiForWindow(parent);
  set_fonts();
  RECT client{};
  GetClientRect(parent, &client);
  resize(client.right - client.left, client.bottom - client.top);
  minimized_ = std::make_unique<MinimizedRelease>(
      parent, [this] { release_page(); }, [this] { restore_page(); }, release_delay_);
  start_page();
}

void Web::let_page_go() {
  // Closes the view and lets go of the runtime's objects, a creation still
  // under way included; the runtime's processes end once nothing holds them.
  if (host_) address_.left_at(host_->source());
  host_.reset();
}

void Web::release_page() {
  let_page_go();
  // The notice stays: it tries the runtime again when the window comes back.
  if (state_ != State::notice) state_ = State::resting;
}

void Web::restore_page() {
  if (state_ == State::resting) {
    // A fresh page asks for the current state itself, as at start.
    start_page();
  } else {
    // Back from a rest, the window tries its notice again, as when the
    // shell shows it.
    try_again();
  }
}

void Web::start_page() {
  state_ = State::starting;
  host_.reset();
  WebView2Host::Events events;
  events.ready = [this] {
    state_ = State::page;
    hide_notice();
  };
  events.failed = [this](const RuntimeTrouble& trouble) {
    state_ = State::notice;
    show_notice(runtime_notice(trouble), true);
  };
  events.lost = [this, serial = ++host_serial_](PageLoss loss) {
    PostMessageW(parent_, kLostMessage, static_cast<WPARAM>(loss), static_cast<LPARAM>(serial));
  };
  events.open_url = open_url_;
  events.move_window = [this] { PostMessageW(parent_, kMoveMessage, 0, 0); };
  if (!apartment_) apartment_.emplace(kViewApartment);
  host_ = WebView2Host::start(app_, *apartment_, parent_, address_.next(), std::move(events), now_);
}

bool Web::reload() {
  if (!host_) return false;
  address_.left_at(host_->source());
  host_->reopen(address_.next());
  return true;
}

void Web::rebuild() {
  let_page_go();
  start_page();
}

void Web::give_up() {
  let_page_go();
  state_ = State::notice;
  show_notice(page_lost_notice(), false);
}

void Web::try_again() {
  // A page given up gets its one more try here, from the recovery.
  if (shown_) shown_();
  // A runtime that was missing or did not start is looked for again.
  if (state_ == State::notice) start_page();
}

void Web::show_notice(const std::string& text, bool runtime) {
  if (text_) SetWindowTextW(text_, win::widen(text).c_str());
  if (button_) ShowWindow(button_, runtime ? SW_SHOW : SW_HIDE);
  resize(width_, height_);
  if (text_) ShowWindow(text_, SW_SHOW);
}

void Web::hide_notice() {
  for (HWND control : {text_, button_}) {
    if (control) ShowWindow(control, SW_HIDE);
  }
}

void Web::set_fonts() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_)) return;
  win::GdiObject<HFONT> font(CreateFontIndirectW(&metrics.lfMessageFont));
  if (!font) return;
  for (HWND control : {text_, button_}) {
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  }
  // The controls draw with the new font now: the old one may go.
  font_ = std::move(font);
}

// The height the notice's text takes at `width`, in its font: the notices
// differ in length, and each stands centred with the button below it.
int Web::text_height(int width) const {
  const int length = GetWindowTextLengthW(text_);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(text_, text.data(), length + 1);
  const win::WindowDc dc = win::window_dc(text_);
  HGDIOBJ before = font_ ? SelectObject(dc.get(), font_.get()) : nullptr;
  RECT box{0, 0, width, 0};
  DrawTextW(dc.get(), text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  if (before) SelectObject(dc.get(), before);
  return box.bottom - box.top;
}

void Web::resize(int width, int height) {
  width_ = width;
  height_ = height;
  if (host_ && state_ == State::page) host_->resize(width, height);
  if (!text_ || !button_) return;
  auto px = [this](int v) { return MulDiv(v, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI); };
  const int text_width = std::max(0, std::min(px(kTextWidth), width - 2 * px(kMargin)));
  const int text_tall = text_height(text_width);
  const bool button = (GetWindowLongW(button_, GWL_STYLE) & WS_VISIBLE) != 0;
  const int block = text_tall + (button ? px(kGap) + px(kButtonHeight) : 0);
  const int top = std::max(px(kMargin), (height - block) / 2);
  MoveWindow(text_, (width - text_width) / 2, top, text_width, text_tall, TRUE);
  MoveWindow(button_, (width - px(kButtonWidth)) / 2, top + text_tall + px(kGap), px(kButtonWidth), px(kButtonHeight),
             TRUE);
}

std::optional<LRESULT> Web::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (minimized_) {
    if (auto handled = minimized_->handle(message, wparam, lparam)) return handled;
  }
  switch (message) {
    case kMoveMessage:
      // The system's move loop, as if the title bar had been pressed.
      ReleaseCapture();
      SendMessageW(parent_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      return 0;
    case kLostMessage:
      // Not for a host let go since.
      if (static_cast<std::uint32_t>(lparam) == host_serial_ && host_ && lost_) lost_(static_cast<PageLoss>(wparam));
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
        return reinterpret_cast<LRESULT>(ground_.get());
      }
      break;
    case WM_DPICHANGED:
      dpi_ = HIWORD(wparam);
      set_fonts();
      break;  // the window still takes the suggested size
    default: break;
  }
  return std::nullopt;
}

void Web::emit(std::string_view event, std::string_view payload_json) {
  if (host_ && state_ == State::page) host_->post(event_message(event, payload_json));
}

}  // namespace shell::win32
