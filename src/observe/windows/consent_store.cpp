#include "observe/windows/consent_store.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "win/reg_key.hpp"
#include "win/wide.hpp"

namespace observe::windows {
namespace {

constexpr DWORD kChildNameUnits = 2048;
constexpr std::size_t kValueBytes = 2048;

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
    if (const auto decoded = win::narrow_strict(raw)) visit(raw, *decoded);
  }
}

}  // namespace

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
    if (type != REG_QWORD || size != sizeof(std::uint64_t))
      return std::unexpected(static_cast<LONG>(ERROR_INVALID_DATATYPE));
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
  const auto store = win::RegKey::open(root, path);
  if (!store) return mic;
  for_each_child(store->get(), [&](std::wstring_view raw, const std::string& name) {
    if (name == "NonPackaged") {
      const auto desktop = win::RegKey::open(store->get(), raw);
      if (!desktop) return;
      for_each_child(desktop->get(), [&](std::wstring_view entry_raw, const std::string& entry_name) {
        if (const auto entry = win::RegKey::open(desktop->get(), entry_raw)) {
          mic_in_use(mic, entry->get(), entry_name, boot_time);
        }
      });
      return;
    }
    if (const auto entry = win::RegKey::open(store->get(), raw)) {
      mic_in_use(mic, entry->get(), packaged_entry_name(name), boot_time);
    }
  });
  return mic;
}

}  // namespace observe::windows
