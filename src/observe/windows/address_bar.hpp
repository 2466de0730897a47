// A browser's address bar, read through UI Automation.
#pragma once

#include "win/windows.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "observe/windows/foreground.hpp"
#include "observe/windows/ui_automation_api.hpp"
#include "win/com.hpp"

namespace observe::windows {

// Makes the automation object, once the reader's thread has joined the
// multithreaded apartment; a failed result or a null object makes the
// automation unavailable for good.
using AutomationFactory = std::function<HRESULT(uia::IUIAutomation** automation)>;
// Creates the system's automation object.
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
// browser window. Belongs to one thread (the observer's): the automation
// object is made on the first read and never again, whatever the outcome.
// The thread joins the multithreaded apartment for it and stays there until
// the reader and its objects are gone (a thread already in the other kind
// stays as it is, and the object is asked for all the same). A window that
// does not answer is not read at all: automation calls to a hung window would
// each wait for the system's long time-out. Only the browser's own address
// field counts: an Edit whose nearest toolbar or document above it is a
// toolbar, never a text field of the page (in its document) in a window
// without an address bar. The field found in a window is kept for the next
// read of that window; a window in which none was found is searched again
// only after kNoFieldRetryMs. While the user types in the field, or it is
// blank, the last address read from that window stands in.
class AddressBarState {
 public:
  explicit AddressBarState(
      AutomationFactory create = create_system_automation,
      WindowCheck answers = [](HWND window) { return window_answers(window); }, TickClock now = GetTickCount64);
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
  // Before the objects made in it, which go first.
  std::optional<win::ComApartment> apartment_;
  win::ComPtr<uia::IUIAutomation> automation_;
  HWND cached_window_ = nullptr;
  win::ComPtr<uia::IUIAutomationElement> cached_element_;
  std::optional<std::pair<HWND, std::string>> last_address_;
};

}  // namespace observe::windows
