/*
 * Registers a window class named after the configured label and creates a top-level window, then
 * routes each message through a static procedure to the instance, with Web getting each message
 * first. The instance pointer travels in the last argument of CreateWindowExW, is stored in
 * GWLP_USERDATA at WM_NCCREATE and is cleared at WM_DESTROY. window_ stays null when registration
 * or creation fails and becomes null after destruction, and the public methods do nothing then.
 */
#include "shell/win32/window.hpp"

#include "shell/win32/web.hpp"
#include "win/gdi.hpp"
#include "win/wide.hpp"

namespace shell::win32 {

namespace {

HICON load_icon(HINSTANCE instance, int metric_x, int metric_y, UINT dpi) {
  int cx = GetSystemMetricsForDpi(metric_x, dpi);
  int cy = GetSystemMetricsForDpi(metric_y, dpi);
  // The size the system reports, or 32 x 32 when it reports none.
  if (cx < 1 || cy < 1) cx = cy = 32;
  // Shared: the system's to free, never the program's.
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, cx, cy, LR_SHARED));
}

}  // namespace

MainWindow::MainWindow(const WindowConfig& config, Web& web, std::function<void()> closed)
    : config_(config), web_(web), closed_(std::move(closed)) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring class_name = L"vemlo-desktop." + win::widen(config_.label);
  const UINT system_dpi = GetDpiForSystem();
  const auto rgb = config_.background_rgb;
  // The colour is packed as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99. The guard
  // holds the brush until the class takes it over.
  win::GdiObject<HBRUSH> ground(CreateSolidBrush(RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff)));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &MainWindow::proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.hbrBackground = ground.get();
  wc.hIcon = load_icon(instance, SM_CXICON, SM_CYICON, system_dpi);
  wc.hIconSm = load_icon(instance, SM_CXSMICON, SM_CYSMICON, system_dpi);
  wc.lpszClassName = class_name.c_str();
  // On failure window_ stays null, so exists() reports false and no view is created.
  if (!RegisterClassExW(&wc)) return;
  // The class owns its background brush from here: the system deletes it
  // with the class.
  static_cast<void>(ground.release());

  if (!config_.decorations) {
    style_ = WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU;
  } else {
    // A fixed window keeps its caption and minimize box but loses the sizing border and the
    // maximize box.
    style_ = config_.resizable ? WS_OVERLAPPEDWINDOW : (WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
  }
  ex_style_ = config_.focus ? 0 : WS_EX_NOACTIVATE;
  // outer_size reads style_ and ex_style_, so both must be set before this call.
  const SIZE outer = outer_size(config_.width, config_.height, system_dpi);
  // CW_USEDEFAULT: the system places it, as it places any new window.
  window_ = CreateWindowExW(ex_style_, class_name.c_str(), win::widen(config_.title).c_str(), style_, CW_USEDEFAULT,
                            CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, instance, this);
  if (window_) web_.create_view(window_);
}

SIZE MainWindow::outer_size(int client_width, int client_height, UINT dpi) const {
  // Client pixels scale from 96 dpi: 800 wide at 144 dpi gives MulDiv(800, 144, 96) = 1200, and
  // the frame and caption are then added around that.
  RECT r{0, 0, MulDiv(client_width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
         MulDiv(client_height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
  AdjustWindowRectExForDpi(&r, style_, FALSE, ex_style_, dpi);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

LRESULT CALLBACK MainWindow::proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that arrive before WM_NCCREATE find no pointer and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handle(message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // A value from Web ends the handling, so Web can take over any message below.
  if (auto handled = web_.handle(message, wparam, lparam)) return *handled;
  switch (message) {
    case WM_GETMINMAXINFO: {
      // Uses the window's current dpi, so the minimum grows and shrinks with the monitor.
      const SIZE least = outer_size(config_.min_width, config_.min_height, GetDpiForWindow(window_));
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = POINT{least.cx, least.cy};
      return 0;
    }
    // The low and high words of lparam hold the new client width and height.
    case WM_SIZE: web_.resize(LOWORD(lparam), HIWORD(lparam)); return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // Adopts the rectangle the system suggests for the new dpi.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY: {
      // window_ and the stored pointer are cleared before closed_ runs, so later messages go to
      // DefWindowProcW and the public methods become no-ops.
      const HWND gone = window_;
      window_ = nullptr;
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      if (closed_) closed_();
      return 0;
    }
    default: return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void MainWindow::show() {
  // Showing keeps a minimized window minimized, as "--hidden" wants.
  if (window_ && !IsWindowVisible(window_)) ShowWindow(window_, SW_SHOW);
  // A window already in front hears of no showing or activation.
  if (window_) web_.try_again();
}

void MainWindow::unminimize() {
  // Restores only a minimized window; any other window is left as it is.
  if (window_ && IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
}

void MainWindow::focus() {
  if (window_) SetForegroundWindow(window_);
}

void MainWindow::minimize() {
  // Minimizes without activating another window or this one.
  if (window_) ShowWindow(window_, SW_SHOWMINNOACTIVE);
}

}  // namespace shell::win32
