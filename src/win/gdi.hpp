// What windows are drawn with, each ended once by its owner: the graphics
// system's objects, the icons and menus the program makes itself, and the
// device contexts windows lend.
#pragma once

#include "win/windows.hpp"

#include <memory>
#include <type_traits>

namespace win {

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct IconDestroyer {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct MenuDestroyer {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
struct DcReleaser {
  HWND window = nullptr;
  void operator()(HDC dc) const { ReleaseDC(window, dc); }
};

// A font, brush, pen, bitmap or region the program created; not a stock
// object, nor one a control lends (WM_GETFONT). Give it up (release()) once
// something else owns it, such as a window class its background brush.
template <class H>
using GdiObject = std::unique_ptr<std::remove_pointer_t<H>, GdiObjectDeleter>;
// An icon the program created; not a shared one (LR_SHARED), the system's.
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;
// A menu that no window holds (a popup menu; a window ends its own menu bar).
using Menu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;
// A window's device context (GetDC), given back to that window; null (the
// screen's) for a null window.
using WindowDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcReleaser>;
[[nodiscard]] inline WindowDc window_dc(HWND window) { return WindowDc(GetDC(window), DcReleaser{window}); }

}  // namespace win
