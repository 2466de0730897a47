#include "shell/win32/tray.hpp"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

#include "win/wide.hpp"

namespace shell::win32 {

namespace {

constexpr UINT kIconId = 1;
constexpr UINT kNotifyMessage = WM_APP + 1;
constexpr std::size_t kTooltipUnits = std::size(NOTIFYICONDATAW{}.szTip) - 1;
// Menu command ids are item positions offset by this, so 0 stays "nothing chosen".
constexpr UINT kFirstCommand = 1;

bool high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

std::wstring menu_text(std::string_view text) {
  std::wstring out;
  for (wchar_t c : win::widen(text)) {
    if (c == L'&') out += L'&';
    out += c;
  }
  return out;
}

std::wstring tooltip_text(std::string_view text) {
  std::wstring out = win::widen(text);
  if (out.size() > kTooltipUnits) {
    out.resize(kTooltipUnits);
    if (high_surrogate(out.back())) out.pop_back();
  }
  return out;
}

// A built menu and the item ids behind its commands. Kept alive by an open
// menu even when a newer one replaces it meanwhile.
struct Tray::Menu {
  win::Menu handle;
  std::vector<std::string> ids;
};

Tray::~Tray() { remove(); }

void Tray::remove() {
  if (!icon_) return;
  auto d = data(0);
  Shell_NotifyIconW(NIM_DELETE, &d);
  icon_.reset();
}

NOTIFYICONDATAW Tray::data(UINT flags) const {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = owner_;
  d.uID = kIconId;
  d.uFlags = flags;
  d.uCallbackMessage = kNotifyMessage;
  d.hIcon = icon_.get();
  std::wmemcpy(d.szTip, tooltip_.c_str(), tooltip_.size() + 1);
  d.uVersion = NOTIFYICON_VERSION_4;
  return d;
}

bool Tray::add() const {
  auto d = data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
  if (!Shell_NotifyIconW(NIM_ADD, &d)) return false;
  // Version 4: the menu's anchor in wParam, the event in LOWORD(lParam).
  Shell_NotifyIconW(NIM_SETVERSION, &d);
  return true;
}

std::string Tray::create(HWND owner, std::span<const unsigned char> png, std::string_view tooltip) {
  // An icon resource may hold PNG data; the system decodes it.
  std::vector<BYTE> bytes(png.begin(), png.end());
  win::Icon icon(bytes.empty() ? nullptr
                               : CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE,
                                                          0x00030000, 0, 0, LR_DEFAULTCOLOR));
  if (!icon) return "the tray icon image cannot be decoded";
  owner_ = owner;
  icon_ = std::move(icon);
  tooltip_ = tooltip_text(tooltip);
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  if (!add()) {
    icon_.reset();
    return "the tray icon cannot be created";
  }
  return {};
}

void Tray::set(const TrayMenu& model) {
  if (!icon_) return;
  tooltip_ = tooltip_text(model.tooltip);
  auto d = data(NIF_TIP | NIF_SHOWTIP);
  Shell_NotifyIconW(NIM_MODIFY, &d);

  auto menu = std::make_shared<Menu>();
  menu->handle.reset(CreatePopupMenu());
  if (!menu->handle) return;
  for (const auto& item : model.items) {
    if (item.separator()) {
      if (!AppendMenuW(menu->handle.get(), MF_SEPARATOR, 0, nullptr)) return;
      continue;
    }
    const UINT command = kFirstCommand + static_cast<UINT>(menu->ids.size());
    const UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
    if (!AppendMenuW(menu->handle.get(), flags, command, menu_text(item.text).c_str())) return;
    menu->ids.push_back(item.id);
  }
  menu_ = std::move(menu);
}

void Tray::open_menu(POINT at) {
  const auto menu = menu_;
  if (!menu) return;
  // Without the foreground the menu would not close when the user clicks
  // elsewhere; the posted message lets it close on the next click.
  SetForegroundWindow(owner_);
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                     (GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  const auto chosen = static_cast<UINT>(TrackPopupMenuEx(menu->handle.get(), flags, at.x, at.y, owner_, nullptr));
  PostMessageW(owner_, WM_NULL, 0, 0);
  if (chosen >= kFirstCommand && chosen - kFirstCommand < menu->ids.size()) on_item_(menu->ids[chosen - kFirstCommand]);
}

std::optional<LRESULT> Tray::handle(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    // The notification area started again (Explorer restarted): the icon is gone from it.
    if (icon_) add();
    return 0;
  }
  if (message != kNotifyMessage || HIWORD(lparam) != kIconId) return std::nullopt;
  switch (LOWORD(lparam)) {
    // One event per click: a left click selects, a right click asks for the
    // context menu; the raw button messages that come with them are left alone.
    case NIN_SELECT:
    case NIN_KEYSELECT:
    case WM_CONTEXTMENU: {
      POINT at{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
      if (!MonitorFromPoint(at, MONITOR_DEFAULTTONULL) || (at.x == 0 && at.y == 0)) GetCursorPos(&at);
      open_menu(at);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace shell::win32
