// A top-level window of its own process, for the observer's tests: its text
// is the first argument, and a child Edit control, standing in for a
// browser's address bar in its toolbar, holds the second. The tests run copies of this
// program under the executable names they want the observer to report. It
// closes itself after a minute, should a test forget it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

namespace {

constexpr UINT_PTR kLifeTimer = 1;
constexpr UINT kLifeMs = 60'000;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  const wchar_t* title = argv[1];
  const wchar_t* address = argc > 2 ? argv[2] : L"";

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"VemloTestWindow";
  if (!RegisterClassW(&window_class)) return 3;
  const HWND window = CreateWindowExW(0, window_class.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                      640, 200, nullptr, nullptr, instance, nullptr);
  if (!window) return 4;
  // The bar sits in a toolbar, as a browser's does; automation shows it there.
  const HWND toolbar = CreateWindowExW(0, L"ToolbarWindow32", L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE, 0, 0, 640, 44,
                                       window, nullptr, instance, nullptr);
  CreateWindowExW(0, L"EDIT", address, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 600, 24,
                  toolbar ? toolbar : window, nullptr, instance, nullptr);
  LocalFree(argv);

  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);  // not the address bar: a focused bar is not read
  SetTimer(window, kLifeTimer, kLifeMs, nullptr);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
