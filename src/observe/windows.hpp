// The Windows layer: the foreground window and its process through Win32, a
// browser's address bar through UI Automation, the microphone consent store in
// the registry, and the time since the last input. Everything here only
// gathers raw inputs; the rules in rules.hpp turn them into the sample.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "observe/loop.hpp"
#include "observe/rules.hpp"

// The few UI Automation client interfaces the address-bar reader uses. The
// cross compiler's headers do not carry them, so they are declared here from
// the published interface definitions: every slot in its published order up
// to the last one called. Slots this program never calls take opaque pointers
// and answer E_NOTIMPL, which only test doubles ever reach.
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
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, IUIAutomationCondition*, void*, void**) {
    return E_NOTIMPL;
  }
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

namespace observe::windows {

// ---- text from the system

// UTF-16 from the system as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string from_utf16(std::wstring_view units);
// The same, but none when any surrogate is unpaired.
std::optional<std::string> from_utf16_strict(std::wstring_view units);

// ---- foreground window and process

inline constexpr int kTitleUnits = 512;
inline constexpr DWORD kImagePathUnits = 1024;

// The window's text; none when it is empty or cannot be read. Read from the
// system's copy, without a message to the window: a window whose thread is
// busy or hung cannot hold up the sample.
std::optional<std::string> window_title(HWND window);

// Whether the window's thread answers a message within `limit_ms`. A window
// that does not (hung, or busy for longer) is not asked anything else.
inline constexpr UINT kAnswerLimitMs = 200;
bool window_answers(HWND window, UINT limit_ms = kAnswerLimitMs);

// The system's frame host draws the frames of store apps: all their windows
// belong to its process, and the app itself runs in another.
bool is_frame_host(std::string_view image_path);
// The process of a child window of `frame` that belongs to a process other
// than `frame_process`: the app a frame host shows. 0 when there is none.
DWORD hosted_process(HWND frame, DWORD frame_process);

// The full image path of a process; none when it cannot be opened or its
// image name read.
std::optional<std::string> image_path_of(DWORD process_id);
// The full image path of the program the window shows: the process that owns
// the window, or for a store app's frame the app's own process.
std::optional<std::string> process_image_path(HWND window);

// Seconds since the last keyboard or mouse input; 0 when unreadable.
double read_idle_seconds();

// ---- microphone consent store

inline constexpr std::wstring_view kConsentStorePath =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\microphone";

// An open registry key, closed exactly once.
class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY key) : key_(key) {}
  ~RegKey() { reset(); }
  RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegKey& operator=(RegKey&& other) noexcept {
    if (this != &other) {
      reset();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  HKEY get() const { return key_; }
  void reset() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

// Opens a child key for reading; the error is the system's code.
std::expected<RegKey, LONG> open_subkey(HKEY parent, std::wstring_view child);

// A value only when it is stored as REG_QWORD and is exactly 8 bytes long;
// ERROR_INVALID_DATATYPE for any other type or length, the system's code for
// a failed call.
std::expected<std::uint64_t, LONG> read_qword(HKEY key, const wchar_t* value_name);

// When this computer last started, as a FILETIME (100 ns ticks since 1601 UTC).
std::uint64_t last_boot_time();

// The entry test: an entry whose last use has started since `boot_time` (a
// FILETIME) and not stopped (stop time 0) is using the microphone now; it is
// noted in `mic` under `entry_name`. A use started before the last start of
// the computer is over whatever its stop time says: a program that crashed or
// lost power during a call never wrote one.
void mic_in_use(MicUse& mic, HKEY entry, std::string_view entry_name, std::uint64_t boot_time);

// Reads the whole store below `root`\`path`: packaged applications as its
// children, desktop programs under "NonPackaged". Nothing in use, or a store
// that cannot be opened, gives an empty result.
MicUse read_consent_store(HKEY root = HKEY_CURRENT_USER, std::wstring_view path = kConsentStorePath,
                          std::uint64_t boot_time = last_boot_time());

// ---- address bar

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

// Makes the automation object; a failed result or a null object makes the
// automation unavailable for good.
using AutomationFactory = std::function<HRESULT(uia::IUIAutomation** automation)>;
// Joins the multithreaded apartment on the calling thread, then creates the
// system's automation object.
HRESULT create_system_automation(uia::IUIAutomation** automation);

// Whether a window may be asked through automation now (window_answers).
using WindowCheck = std::function<bool(HWND window)>;
// Milliseconds from a steady clock (GetTickCount64).
using TickClock = std::function<std::uint64_t()>;

// How long a window in which no address field was found is left alone.
inline constexpr std::uint64_t kNoFieldRetryMs = 5'000;
// How far up from a candidate field its toolbar is looked for.
inline constexpr int kMaxFieldDepth = 64;

// The address-bar reader with its state: reads the address shown in a
// browser window. Belongs to one thread (the observer's): the
// automation object is made on the first read and never again, whatever the
// outcome. A window that does not answer is not read at all: automation calls
// to a hung window would each wait for the system's long time-out. Only the
// browser's own address field counts: an Edit whose nearest toolbar or
// document above it is a toolbar, never a text field of the page (in its
// document) in a window without an address bar. The field found in a window is kept for the next read of that
// window; a window in which none was found is searched again only after
// kNoFieldRetryMs. While the user types in the field, or it is blank, the last
// address read from that window stands in.
class AddressBarState {
 public:
  explicit AddressBarState(AutomationFactory create = create_system_automation,
                           WindowCheck answers = [](HWND window) { return window_answers(window); },
                           TickClock now = GetTickCount64);
  ~AddressBarState();
  AddressBarState(const AddressBarState&) = delete;
  AddressBarState& operator=(const AddressBarState&) = delete;

  std::optional<std::string> read(HWND window);

  enum class Automation { not_created, unavailable, ready };
  Automation automation() const { return state_; }

 private:
  enum class Outcome { found, focused, failed };
  struct Read {
    Outcome outcome;
    std::string text;
  };
  bool ensure_automation();
  uia::IUIAutomationElement* find_edit(HWND window);
  bool is_address_field(uia::IUIAutomationElement* element);
  Read read_element(uia::IUIAutomationElement* element);
  std::optional<std::string> last_address_of(HWND window) const;
  bool recently_without_field(HWND window);

  AutomationFactory create_;
  WindowCheck answers_;
  TickClock now_;
  std::map<HWND, std::uint64_t> no_field_until_;
  Automation state_ = Automation::not_created;
  ComPtr<uia::IUIAutomation> automation_;
  HWND cached_window_ = nullptr;
  ComPtr<uia::IUIAutomationElement> cached_element_;
  std::optional<std::pair<HWND, std::string>> last_address_;
};

// ---- the sampler

struct SamplerOptions {
  HKEY consent_root = HKEY_CURRENT_USER;
  std::wstring consent_path{kConsentStorePath};
  AutomationFactory create_automation = create_system_automation;
};

// A sampler for the calling thread (the address-bar state is that thread's).
std::unique_ptr<Sampler> make_sampler(SamplerOptions options = {});

}  // namespace observe::windows
