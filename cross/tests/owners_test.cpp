// The owners close what they hold exactly once, and hand it on when moved.
#include <gtest/gtest.h>

#include <windows.h>
#include <winhttp.h>

#include <utility>

#include "shell/win32/webview2_api.hpp"
#include "win/gdi.hpp"
#include "win/handle.hpp"

namespace {

win::Handle new_event() { return win::Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

bool is_open(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(Handle, ClosesWhatItHoldsWhenItEnds) {
  HANDLE raw = nullptr;
  {
    const win::Handle event = new_event();
    ASSERT_TRUE(event);
    raw = event.get();
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(Handle, AMoveHandsTheHandleOnAndReleaseHandsItOut) {
  win::Handle first = new_event();
  const HANDLE raw = first.get();
  win::Handle second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), raw);
  const HANDLE released = second.release();
  EXPECT_FALSE(second);
  EXPECT_TRUE(is_open(released));
  CloseHandle(released);
}

TEST(Handle, BothOfTheSystemsNoneValuesHoldNothing) {
  EXPECT_FALSE(win::Handle());
  EXPECT_FALSE(win::Handle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(win::FindHandle(INVALID_HANDLE_VALUE));
}

// A WinHTTP handle the system no longer knows answers no question.
bool internet_open(HINTERNET handle) {
  DWORD flags = 0;
  DWORD size = sizeof flags;
  return WinHttpQueryOption(handle, WINHTTP_OPTION_SECURITY_FLAGS, &flags, &size) ||
         GetLastError() != ERROR_INVALID_HANDLE;
}

win::InternetHandle new_session() {
  return win::InternetHandle(
      WinHttpOpen(L"owners test", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
}

TEST(InternetHandle, ClosesItsSessionWhenItEndsOrIsReset) {
  HINTERNET first = nullptr;
  {
    win::InternetHandle session = new_session();
    ASSERT_TRUE(session);
    first = session.get();
    EXPECT_TRUE(internet_open(first));
    session.reset(
        WinHttpOpen(L"owners test", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    EXPECT_FALSE(internet_open(first));
    first = session.get();
    win::InternetHandle moved = std::move(session);
    EXPECT_FALSE(session);
    EXPECT_TRUE(internet_open(first));
  }
  EXPECT_FALSE(internet_open(first));
}

// Brushes, fonts and the like: the system knows the kind of an object that
// still exists, and of none once it is deleted.
bool gdi_alive(HGDIOBJ object) { return GetObjectType(object) != 0; }

TEST(GdiObject, DeletesWhatItHoldsOnceWhetherEndedResetOrMovedOn) {
  HBRUSH first = nullptr;
  HBRUSH second = nullptr;
  {
    win::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
    first = brush.get();
    ASSERT_TRUE(gdi_alive(first));
    EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_BRUSH));
    brush.reset(CreateSolidBrush(RGB(4, 5, 6)));
    second = brush.get();
    EXPECT_FALSE(gdi_alive(first));
    const win::GdiObject<HBRUSH> moved = std::move(brush);
    EXPECT_EQ(brush, nullptr);
    EXPECT_TRUE(gdi_alive(second));
  }
  EXPECT_FALSE(gdi_alive(second));
}

TEST(GdiObject, GivenUpItIsLeftToItsNewOwner) {
  win::GdiObject<HFONT> font(CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
  ASSERT_NE(font, nullptr);
  const HFONT given = font.release();
  EXPECT_EQ(font, nullptr);
  EXPECT_TRUE(gdi_alive(given));
  DeleteObject(given);
}

win::Icon new_icon() {
  const BYTE and_mask[32 * 4]{};
  const BYTE xor_mask[32 * 4]{};
  return win::Icon(CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, and_mask, xor_mask));
}

bool icon_alive(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return false;
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return true;
}

TEST(Icon, DestroysItsIconWhenItEndsAndNotWhenMovedOn) {
  HICON raw = nullptr;
  {
    win::Icon icon = new_icon();
    raw = icon.get();
    ASSERT_TRUE(icon_alive(raw));
    win::Icon moved = std::move(icon);
    EXPECT_TRUE(icon_alive(raw));
  }
  EXPECT_FALSE(icon_alive(raw));
}

TEST(Menu, DestroysItsMenuWhenItEndsOrIsReset) {
  HMENU first = nullptr;
  HMENU second = nullptr;
  {
    win::Menu menu(CreatePopupMenu());
    first = menu.get();
    ASSERT_TRUE(IsMenu(first));
    menu.reset(CreatePopupMenu());
    second = menu.get();
    EXPECT_FALSE(IsMenu(first));
    EXPECT_TRUE(IsMenu(second));
  }
  EXPECT_FALSE(IsMenu(second));
}

// An object of the WebView2 tables that counts the calls to its IUnknown.
namespace wv2 = shell::win32::wv2;
struct Counted {
  wv2::Settings iface;  // first: a pointer to it is a pointer to the object
  int add_refs = 0;
  int releases = 0;
};
Counted& counted(wv2::Settings* iface) { return *reinterpret_cast<Counted*>(iface); }
ULONG STDMETHODCALLTYPE counted_add_ref(wv2::Settings* self) { return static_cast<ULONG>(++counted(self).add_refs); }
ULONG STDMETHODCALLTYPE counted_release(wv2::Settings* self) { return static_cast<ULONG>(++counted(self).releases); }
const wv2::SettingsSlots kCountedSlots = [] {
  wv2::SettingsSlots slots{};
  slots.unknown.AddRef = &counted_add_ref;
  slots.unknown.Release = &counted_release;
  return slots;
}();

TEST(WebView2Ptr, ReleasesOnceThroughTheTableWhenItEndsOrIsReset) {
  Counted first{{&kCountedSlots}};
  Counted second{{&kCountedSlots}};
  {
    wv2::Ptr<wv2::Settings> held = wv2::adopt(&first.iface);
    EXPECT_EQ(first.releases, 0);
    held.reset(&second.iface);
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(second.releases, 0);
  }
  EXPECT_EQ(first.releases, 1);
  EXPECT_EQ(second.releases, 1);
  EXPECT_EQ(first.add_refs + second.add_refs, 0);
  EXPECT_EQ(wv2::adopt<wv2::Settings>(nullptr), nullptr);
}

TEST(WebView2Ptr, AMoveHandsTheReferenceOnAndReleaseHandsItOut) {
  Counted object{{&kCountedSlots}};
  wv2::Ptr<wv2::Settings> first = wv2::adopt(&object.iface);
  {
    const wv2::Ptr<wv2::Settings> second = std::move(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(object.releases, 0);
  }
  EXPECT_EQ(object.releases, 1);
  wv2::Ptr<wv2::Settings> again = wv2::adopt(&object.iface);
  wv2::Settings* const out = again.release();
  EXPECT_EQ(out, &object.iface);
  EXPECT_EQ(object.releases, 1);
}

TEST(WebView2Ptr, KeepingALentObjectTakesAReferenceOfItsOwn) {
  Counted object{{&kCountedSlots}};
  {
    const wv2::Ptr<wv2::Settings> kept = wv2::keep(&object.iface);
    EXPECT_EQ(object.add_refs, 1);
    EXPECT_EQ(object.releases, 0);
  }
  EXPECT_EQ(object.add_refs, 1);
  EXPECT_EQ(object.releases, 1);
  EXPECT_EQ(wv2::keep<wv2::Settings>(nullptr), nullptr);
}

}  // namespace
