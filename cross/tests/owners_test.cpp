// The owners close what they hold exactly once, and hand it on when moved;
// the deleters end what they hold through the system.
#include <gtest/gtest.h>

#include <windows.h>
#include <winhttp.h>

#include <utility>

#include "shell/win32/webview2_api.hpp"
#include "win/gdi.hpp"
#include "win/handle.hpp"
#include "win/memory.hpp"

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

// The deleters the project wrote for what the system hands out, each tried
// through the system: an object is made, handed to its owner, and once the
// owner ends the system no longer knows it. The owners themselves are
// std::unique_ptr; moving and resetting them is the standard library's. COM
// task memory and BSTRs are left out: the system cannot say whether such a
// block was freed.
struct Deleter {
  const char* owner;
  void* (*make)();
  bool (*held)(void*);   // the system knows the object
  bool (*ended)(void*);  // the system no longer does (may use the object up)
  void (*own)(void*);    // into its owner, which ends at once
};

// Brushes, fonts and the like: the system knows the kind of an object that
// still exists, and of none once it is deleted.
bool gdi_gone(void* object) { return GetObjectType(static_cast<HGDIOBJ>(object)) == 0; }
bool gdi_held(void* object) { return !gdi_gone(object); }
template <class H>
void own_gdi(void* object) {
  const win::GdiObject<H> owner(static_cast<H>(object));
}

bool icon_held(void* icon) {
  ICONINFO info{};
  if (!GetIconInfo(static_cast<HICON>(icon), &info)) return false;
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return true;
}

// Moveable blocks live in the system's table of handles, which says when one
// is gone.
bool local_gone(void* block) { return LocalFlags(static_cast<HLOCAL>(block)) == LMEM_INVALID_HANDLE; }
bool global_gone(void* block) { return GlobalFlags(static_cast<HGLOBAL>(block)) == GMEM_INVALID_HANDLE; }

const Deleter kDeleters[] = {
    {"GdiObject<HBRUSH>", []() -> void* { return CreateSolidBrush(RGB(1, 2, 3)); }, gdi_held, gdi_gone,
     own_gdi<HBRUSH>},
    {"GdiObject<HFONT>",
     []() -> void* { return CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"); },
     gdi_held, gdi_gone, own_gdi<HFONT>},
    {"GdiObject<HBITMAP>", []() -> void* { return CreateBitmap(4, 4, 1, 32, nullptr); }, gdi_held, gdi_gone,
     own_gdi<HBITMAP>},
    {"Icon",
     []() -> void* {
       const BYTE and_mask[32 * 4]{};
       const BYTE xor_mask[32 * 4]{};
       return CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, and_mask, xor_mask);
     },
     icon_held, [](void* icon) { return !icon_held(icon); },
     [](void* icon) { const win::Icon owner(static_cast<HICON>(icon)); }},
    {"Menu", []() -> void* { return CreatePopupMenu(); },
     [](void* menu) { return IsMenu(static_cast<HMENU>(menu)) != 0; },
     [](void* menu) { return IsMenu(static_cast<HMENU>(menu)) == 0; },
     [](void* menu) { const win::Menu owner(static_cast<HMENU>(menu)); }},
    // The screen's device context: a context given back once cannot be
    // given back again.
    {"WindowDc", []() -> void* { return GetDC(nullptr); },
     [](void* dc) { return GetObjectType(static_cast<HDC>(dc)) == static_cast<DWORD>(OBJ_DC); },
     [](void* dc) { return ReleaseDC(nullptr, static_cast<HDC>(dc)) == 0; },
     [](void* dc) { const win::WindowDc owner(static_cast<HDC>(dc), win::DcReleaser{nullptr}); }},
    {"LocalMemory", []() -> void* { return LocalAlloc(LMEM_MOVEABLE, 16); },
     [](void* block) { return !local_gone(block); }, local_gone,
     [](void* block) { const win::LocalMemory<void> owner(block); }},
    {"GlobalMemory", []() -> void* { return GlobalAlloc(GMEM_MOVEABLE, 16); },
     [](void* block) { return !global_gone(block); }, global_gone,
     [](void* block) { const win::GlobalMemory<void> owner(block); }},
};

TEST(Deleters, EachEndsItsObjectThroughTheSystem) {
  for (const Deleter& d : kDeleters) {
    SCOPED_TRACE(d.owner);
    void* const object = d.make();
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(d.held(object));
    d.own(object);
    EXPECT_TRUE(d.ended(object));
  }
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
