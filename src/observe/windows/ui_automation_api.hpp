// The few UI Automation client interfaces the address-bar reader uses. The
// cross compiler's headers do not carry them, so they are declared here from
// the published interface definitions: every slot in its published order up
// to the last one called. Slots this program never calls take opaque pointers
// and answer E_NOTIMPL, which only test doubles ever reach.
//
// They are C++ classes, where the WebView2 declarations
// (shell/win32/webview2_api.hpp) are C tables. These are short (27 slots at
// most) and name every slot, so there is no run of placeholders to miscount;
// the test doubles derive from them and override only what the reader calls;
// and win::ComPtr owns them as it owns any IUnknown. The WebView2 tables need
// what only C tables give: a check of each slot's place, and a stand-in
// runtime built from the same declarations.
#pragma once

#include "win/windows.hpp"
#include <oleauto.h>

namespace observe::windows::uia {

inline constexpr GUID CLSID_CUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
inline constexpr GUID IID_IUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
inline constexpr GUID IID_IUIAutomationValuePattern = {
    0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};

inline constexpr int UIA_ControlTypePropertyId = 30003;
inline constexpr int UIA_EditControlTypeId = 50004;
inline constexpr int UIA_ToolBarControlTypeId = 50021;
inline constexpr int UIA_DocumentControlTypeId = 50030;
inline constexpr int UIA_ValuePatternId = 10002;
inline constexpr int TreeScope_Descendants = 4;

struct IUIAutomationCondition : IUnknown {};
struct IUIAutomationElement;

struct IUIAutomationTreeWalker : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParentElement(IUIAutomationElement* element, IUIAutomationElement** parent) = 0;
};

struct IUIAutomationValuePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;
};

struct IUIAutomationElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE FindFirst(int scope, IUIAutomationCondition* condition,
                                              IUIAutomationElement** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(int, IUIAutomationCondition*, void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, IUIAutomationCondition*, void*, IUIAutomationElement**) {
    return E_NOTIMPL;
  }
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, IUIAutomationCondition*, void*, void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, IUIAutomationElement**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int, VARIANT*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(int, BOOL, VARIANT*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(int, VARIANT*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(int, BOOL, VARIANT*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int pattern_id, REFIID riid, void** pattern) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(int, REFIID, void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int, IUnknown**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCachedPattern(int, IUnknown**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCachedParent(IUIAutomationElement**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetCachedChildren(void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* control_type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType(BSTR*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey(BSTR*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAccessKey(BSTR*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL* focused) = 0;
};

struct IUIAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement*, IUIAutomationElement*, BOOL*) {
    return E_NOTIMPL;
  }
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(void*, void*, BOOL*) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, IUIAutomationElement**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(void*, IUIAutomationElement**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(HWND, void*, IUIAutomationElement**) {
    return E_NOTIMPL;
  }
  virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(POINT, void*, IUIAutomationElement**) {
    return E_NOTIMPL;
  }
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(void*, IUIAutomationElement**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(IUIAutomationCondition*, void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUIAutomationTreeWalker** walker) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker(void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker(void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(IUIAutomationCondition**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition(IUIAutomationCondition**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition(IUIAutomationCondition**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(void**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(IUIAutomationCondition**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE CreateFalseCondition(IUIAutomationCondition**) { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int property_id, VARIANT value,
                                                            IUIAutomationCondition** condition) = 0;
};

}  // namespace observe::windows::uia
