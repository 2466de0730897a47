#include "observe/windows.hpp"

#include <objbase.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "observe/platform.hpp"
#include "text/text.hpp"
#include "text/unicode.hpp"

namespace observe::windows {
namespace {

static_assert(sizeof(wchar_t) == 2, "the system's text is UTF-16");
static_assert(sizeof(LASTINPUTINFO) == 8);

constexpr DWORD kChildNameUnits = 2048;
constexpr std::size_t kValueBytes = 2048;

bool has_unpaired_surrogate(std::wstring_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = static_cast<char16_t>(units[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
      const char16_t next = static_cast<char16_t>(units[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        ++i;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) return true;
  }
  return false;
}

// Calls `visit` with the raw and the decoded name of each child of `key`. A
// child whose name cannot be read or is not valid UTF-16 is skipped. Any other
// failure means the key itself has gone (deleted, or access lost): no later
// index can succeed either, so the listing ends rather than spinning.
template <class Visit>
void for_each_child(HKEY key, Visit&& visit) {
  std::array<wchar_t, kChildNameUnits> name{};
  for (DWORD index = 0;; ++index) {
    DWORD length = kChildNameUnits;
    const LONG rc = RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return;
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) return;
    const std::wstring_view raw(name.data(), std::min(length, kChildNameUnits));
    if (const auto decoded = from_utf16_strict(raw)) visit(raw, *decoded);
  }
}

// Takes ownership of an interface handed out through an out-parameter.
template <class T>
ComPtr<T> adopt(T* object) {
  return ComPtr<T>(object);
}

}  // namespace

std::string from_utf16(std::wstring_view units) { return unicode::utf16_to_utf8(units.data(), units.size()); }

std::optional<std::string> from_utf16_strict(std::wstring_view units) {
  if (has_unpaired_surrogate(units)) return std::nullopt;
  return from_utf16(units);
}

// ---- foreground window and process

std::optional<std::string> window_title(HWND window) {
  std::array<wchar_t, kTitleUnits> buffer{};
  const int copied = InternalGetWindowText(window, buffer.data(), kTitleUnits);
  if (copied <= 0) return std::nullopt;
  const std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(copied), kTitleUnits - 1);
  return from_utf16({buffer.data(), units});
}

bool window_answers(HWND window, UINT limit_ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, limit_ms, &result) != 0;
}

bool is_frame_host(std::string_view image_path) {
  const std::size_t slash = image_path.find_last_of("\\/");
  const std::string_view file = slash == std::string_view::npos ? image_path : image_path.substr(slash + 1);
  return text::ascii_lower(file) == "applicationframehost.exe";
}

DWORD hosted_process(HWND frame, DWORD frame_process) {
  struct Search {
    DWORD frame_process;
    DWORD found;
  } search{frame_process, 0};
  EnumChildWindows(
      frame,
      [](HWND child, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(child, &owner);
        if (owner == 0 || owner == s.frame_process) return TRUE;
        s.found = owner;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::optional<std::string> process_image_path(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  auto image = image_path_of(process_id);
  if (image && is_frame_host(*image)) {
    // A frame without its app (still starting, or suspended) stays the frame host's.
    if (const DWORD app = hosted_process(window, process_id)) {
      if (auto hosted = image_path_of(app)) return hosted;
    }
  }
  return image;
}

std::optional<std::string> image_path_of(DWORD process_id) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr || process == INVALID_HANDLE_VALUE) return std::nullopt;
  std::array<wchar_t, kImagePathUnits> buffer{};
  DWORD size = kImagePathUnits;
  const BOOL ok = QueryFullProcessImageNameW(process, 0, buffer.data(), &size);
  CloseHandle(process);
  if (!ok) return std::nullopt;
  return from_utf16({buffer.data(), std::min(size, kImagePathUnits)});
}

double read_idle_seconds() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  if (!GetLastInputInfo(&info)) return 0.0;
  return idle_seconds(GetTickCount(), info.dwTime);
}

// ---- microphone consent store

std::expected<RegKey, LONG> open_subkey(HKEY parent, std::wstring_view child) {
  const std::wstring name(child);  // NUL-terminated
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return std::unexpected(rc);
  return RegKey(key);
}

std::expected<std::uint64_t, LONG> read_qword(HKEY key, const wchar_t* value_name) {
  std::vector<BYTE> buffer(kValueBytes);
  for (;;) {
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(buffer.size());
    const LONG rc = RegQueryValueExW(key, value_name, nullptr, &type, buffer.data(), &size);
    if (rc == ERROR_MORE_DATA) {
      // The value may grow between two calls; enlarge until it fits.
      buffer.resize(size > buffer.size() ? size : buffer.size() * 2);
      continue;
    }
    if (rc != ERROR_SUCCESS) return std::unexpected(rc);
    if (type != REG_QWORD || size != sizeof(std::uint64_t)) return std::unexpected(static_cast<LONG>(ERROR_INVALID_DATATYPE));
    std::uint64_t value = 0;
    std::memcpy(&value, buffer.data(), sizeof value);
    return value;
  }
}

std::uint64_t last_boot_time() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  const std::uint64_t up = GetTickCount64() * 10'000;  // ms to 100 ns
  return up < ticks ? ticks - up : 0;
}

void mic_in_use(MicUse& mic, HKEY entry, std::string_view entry_name, std::uint64_t boot_time) {
  const auto stop = read_qword(entry, L"LastUsedTimeStop");
  if (!stop || *stop != 0) return;
  const auto start = read_qword(entry, L"LastUsedTimeStart");
  if (!start || *start < boot_time) return;
  mic.note_in_use(entry_name);
}

MicUse read_consent_store(HKEY root, std::wstring_view path, std::uint64_t boot_time) {
  MicUse mic;
  const auto store = open_subkey(root, path);
  if (!store) return mic;
  for_each_child(store->get(), [&](std::wstring_view raw, const std::string& name) {
    if (name == "NonPackaged") {
      const auto desktop = open_subkey(store->get(), raw);
      if (!desktop) return;
      for_each_child(desktop->get(), [&](std::wstring_view entry_raw, const std::string& entry_name) {
        if (const auto entry = open_subkey(desktop->get(), entry_raw)) {
          mic_in_use(mic, entry->get(), entry_name, boot_time);
        }
      });
      return;
    }
    if (const auto entry = open_subkey(store->get(), raw)) {
      mic_in_use(mic, entry->get(), packaged_entry_name(name), boot_time);
    }
  });
  return mic;
}

// ---- address bar

HRESULT create_system_automation(uia::IUIAutomation** automation) {
  // Already joined (or in another apartment) is fine: only the object matters.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  return CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::IID_IUIAutomation,
                          reinterpret_cast<void**>(automation));
}

AddressBarState::AddressBarState(AutomationFactory create, WindowCheck answers, TickClock now)
    : create_(std::move(create)), answers_(std::move(answers)), now_(std::move(now)) {}

// Elements go before the automation object that made them.
AddressBarState::~AddressBarState() {
  cached_element_.reset();
  automation_.reset();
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
    uia::IUIAutomation* raw = nullptr;
    const HRESULT hr = create_(&raw);
    auto automation = adopt(raw);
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
  const auto root = adopt(raw_root);
  if (FAILED(root_hr) || !root) return nullptr;

  VARIANT edit;
  VariantInit(&edit);
  edit.vt = VT_I4;
  edit.lVal = uia::UIA_EditControlTypeId;
  uia::IUIAutomationCondition* raw_condition = nullptr;
  const HRESULT condition_hr = automation_->CreatePropertyCondition(uia::UIA_ControlTypePropertyId, edit, &raw_condition);
  VariantClear(&edit);
  const auto condition = adopt(raw_condition);
  if (FAILED(condition_hr) || !condition) return nullptr;

  uia::IUIAutomationElement* raw_found = nullptr;
  const HRESULT find_hr = root->FindFirst(uia::TreeScope_Descendants, condition.get(), &raw_found);
  auto found = adopt(raw_found);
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
  const auto walker = adopt(raw_walker);
  if (FAILED(walker_hr) || !walker) return false;
  ComPtr<uia::IUIAutomationElement> current;
  uia::IUIAutomationElement* at = element;
  for (int depth = 0; depth < kMaxFieldDepth; ++depth) {
    uia::IUIAutomationElement* raw_parent = nullptr;
    const HRESULT parent_hr = walker->GetParentElement(at, &raw_parent);
    auto parent = adopt(raw_parent);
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
  const auto pattern = adopt(static_cast<uia::IUIAutomationValuePattern*>(raw_pattern));
  if (FAILED(pattern_hr) || !pattern) return {Outcome::failed, {}};

  BSTR value = nullptr;
  const HRESULT value_hr = pattern->get_CurrentValue(&value);
  if (FAILED(value_hr)) {
    SysFreeString(value);  // null unless the call broke the rules
    return {Outcome::failed, {}};
  }
  std::string text = from_utf16({value, SysStringLen(value)});
  SysFreeString(value);
  return {Outcome::found, std::move(text)};
}

std::optional<std::string> AddressBarState::last_address_of(HWND window) const {
  if (last_address_ && last_address_->first == window) return last_address_->second;
  return std::nullopt;
}

// ---- the sampler

namespace {

class WindowsSampler final : public Sampler {
 public:
  explicit WindowsSampler(SamplerOptions options)
      : options_(std::move(options)), address_bar_(options_.create_automation) {}

  Observation sample() override {
    Observation obs;
    if (const HWND window = GetForegroundWindow()) {
      obs.title = window_title(window);
      if (const auto image = process_image_path(window)) {
        apply_executable(obs, *image);
        if (obs.browser) obs.url = address_bar_.read(window);
      }
    }
    const MicUse mic = read_consent_store(options_.consent_root, options_.consent_path);
    obs.mic_in_use = mic.in_use;
    obs.mic_apps = mic.sorted_apps();
    obs.idle_seconds = read_idle_seconds();
    obs.can_read_titles = true;
    return obs;
  }

 private:
  SamplerOptions options_;
  AddressBarState address_bar_;
};

}  // namespace

std::unique_ptr<Sampler> make_sampler(SamplerOptions options) {
  return std::make_unique<WindowsSampler>(std::move(options));
}

}  // namespace observe::windows

namespace observe {

std::unique_ptr<Sampler> make_platform_sampler() { return windows::make_sampler(); }

}  // namespace observe
