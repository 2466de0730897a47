#include "observe/windows/address_bar.hpp"

#include <objbase.h>

#include "text/text.hpp"
#include "win/memory.hpp"
#include "win/wide.hpp"

namespace observe::windows {

HRESULT create_system_automation(uia::IUIAutomation** automation) {
  return CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::IID_IUIAutomation,
                          reinterpret_cast<void**>(automation));
}

AddressBarState::AddressBarState(AutomationFactory create, WindowCheck answers, TickClock now)
    : create_(std::move(create)), answers_(std::move(answers)), now_(std::move(now)) {}

// Elements go before the automation object that made them, and both before
// the thread leaves their apartment.
AddressBarState::~AddressBarState() {
  cached_element_.reset();
  automation_.reset();
  apartment_.reset();
}

std::optional<std::string> AddressBarState::read(HWND window) {
  if (!answers_(window)) return std::nullopt;
  if (!ensure_automation()) return std::nullopt;
  // A cached element can go stale (the page or the window was rebuilt): one
  // fresh search, then give up for this sample.
  for (int attempt = 0; attempt < 2; ++attempt) {
    uia::IUIAutomationElement* element = nullptr;
    if (cached_element_ && cached_window_ == window) {
      element = cached_element_.get();
    } else if (!recently_without_field(window)) {
      element = find_edit(window);
      if (!element) no_field_until_[window] = now_() + kNoFieldRetryMs;
    }
    if (!element) return std::nullopt;
    const Read read = read_element(element);
    switch (read.outcome) {
      case Outcome::focused:
        // The user is typing: the bar shows the typed text, not the page.
        return last_address_of(window);
      case Outcome::found:
        // Unicode white space only, or nothing: the bar has no address now.
        if (text::trim(read.text).empty()) return last_address_of(window);
        last_address_.emplace(window, read.text);
        return read.text;
      case Outcome::failed:
        cached_element_.reset();
        cached_window_ = nullptr;
        break;
    }
  }
  return std::nullopt;
}

bool AddressBarState::ensure_automation() {
  if (state_ == Automation::not_created) {
    apartment_.emplace(COINIT_MULTITHREADED);
    uia::IUIAutomation* raw = nullptr;
    const HRESULT hr = create_(&raw);
    auto automation = win::adopt(raw);
    if (SUCCEEDED(hr) && automation) {
      automation_ = std::move(automation);
      state_ = Automation::ready;
    } else {
      state_ = Automation::unavailable;
    }
  }
  return state_ == Automation::ready;
}

uia::IUIAutomationElement* AddressBarState::find_edit(HWND window) {
  uia::IUIAutomationElement* raw_root = nullptr;
  const HRESULT root_hr = automation_->ElementFromHandle(window, &raw_root);
  const auto root = win::adopt(raw_root);
  if (FAILED(root_hr) || !root) return nullptr;

  VARIANT edit;
  VariantInit(&edit);
  edit.vt = VT_I4;
  edit.lVal = uia::UIA_EditControlTypeId;
  uia::IUIAutomationCondition* raw_condition = nullptr;
  const HRESULT condition_hr =
      automation_->CreatePropertyCondition(uia::UIA_ControlTypePropertyId, edit, &raw_condition);
  VariantClear(&edit);
  const auto condition = win::adopt(raw_condition);
  if (FAILED(condition_hr) || !condition) return nullptr;

  uia::IUIAutomationElement* raw_found = nullptr;
  const HRESULT find_hr = root->FindFirst(uia::TreeScope_Descendants, condition.get(), &raw_found);
  auto found = win::adopt(raw_found);
  if (FAILED(find_hr) || !found) return nullptr;
  if (!is_address_field(found.get())) return nullptr;
  cached_window_ = window;
  cached_element_ = std::move(found);
  return cached_element_.get();
}

// The browser's own field sits in its toolbar; a page's fields sit in its
// document. Whichever of the two is nearer above the field decides: some
// browsers draw their whole window as a document of their own, toolbar
// included.
bool AddressBarState::is_address_field(uia::IUIAutomationElement* element) {
  uia::IUIAutomationTreeWalker* raw_walker = nullptr;
  const HRESULT walker_hr = automation_->get_ControlViewWalker(&raw_walker);
  const auto walker = win::adopt(raw_walker);
  if (FAILED(walker_hr) || !walker) return false;
  win::ComPtr<uia::IUIAutomationElement> current;
  uia::IUIAutomationElement* at = element;
  for (int depth = 0; depth < kMaxFieldDepth; ++depth) {
    uia::IUIAutomationElement* raw_parent = nullptr;
    const HRESULT parent_hr = walker->GetParentElement(at, &raw_parent);
    auto parent = win::adopt(raw_parent);
    if (FAILED(parent_hr) || !parent) return false;
    int type = 0;
    if (SUCCEEDED(parent->get_CurrentControlType(&type))) {
      if (type == uia::UIA_DocumentControlTypeId) return false;
      if (type == uia::UIA_ToolBarControlTypeId) return true;
    }
    current = std::move(parent);
    at = current.get();
  }
  return false;
}

bool AddressBarState::recently_without_field(HWND window) {
  const std::uint64_t now = now_();
  std::erase_if(no_field_until_, [now](const auto& entry) { return entry.second <= now; });
  return no_field_until_.contains(window);
}

AddressBarState::Read AddressBarState::read_element(uia::IUIAutomationElement* element) {
  BOOL focused = FALSE;
  if (FAILED(element->get_CurrentHasKeyboardFocus(&focused))) return {Outcome::failed, {}};
  if (focused) return {Outcome::focused, {}};

  void* raw_pattern = nullptr;
  const HRESULT pattern_hr =
      element->GetCurrentPatternAs(uia::UIA_ValuePatternId, uia::IID_IUIAutomationValuePattern, &raw_pattern);
  const auto pattern = win::adopt(static_cast<uia::IUIAutomationValuePattern*>(raw_pattern));
  if (FAILED(pattern_hr) || !pattern) return {Outcome::failed, {}};

  BSTR raw_value = nullptr;
  const HRESULT value_hr = pattern->get_CurrentValue(&raw_value);
  const win::Bstr value(raw_value);  // null after a failure, unless the call broke the rules
  if (FAILED(value_hr)) return {Outcome::failed, {}};
  return {Outcome::found, win::narrow({value.get(), SysStringLen(value.get())})};
}

std::optional<std::string> AddressBarState::last_address_of(HWND window) const {
  if (last_address_ && last_address_->first == window) return last_address_->second;
  return std::nullopt;
}

}  // namespace observe::windows
