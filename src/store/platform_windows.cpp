#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <system_error>

#include "common/long_path.hpp"
#include "common/regular_file.hpp"
#include "common/reparse.hpp"
#include "store/platform.hpp"
#include "store/platform_windows.hpp"
#include "win/file.hpp"
#include "win/handle.hpp"
#include "win/wide.hpp"

namespace store::platform {

namespace fs = std::filesystem;

namespace {

// FILETIME counts 100 ns ticks from 1601-01-01 UTC.
constexpr std::int64_t kFileTimeEpochSeconds = 11'644'473'600;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// The years SYSTEMTIME and the time-zone calls know.
constexpr std::int64_t kFirstYear = 1601;
constexpr std::int64_t kLastYear = 30'827;
// An antivirus or indexer that has just opened the target holds it for a
// moment: the replace is tried again for about this long before it fails.
constexpr int kReplaceAttempts = 6;
constexpr DWORD kReplacePauseMs = 20;

std::optional<SYSTEMTIME> utc_time_at(std::int64_t unix_seconds) {
  // FileTimeToSystemTime takes tick counts below 2^63.
  constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max() / kTicksPerSecond - kFileTimeEpochSeconds;
  if (unix_seconds < -kFileTimeEpochSeconds || unix_seconds > kLast) return std::nullopt;
  const auto ticks = static_cast<std::uint64_t>(unix_seconds + kFileTimeEpochSeconds) * kTicksPerSecond;
  const FILETIME ft{static_cast<DWORD>(ticks & 0xffff'ffffu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME st{};
  if (!FileTimeToSystemTime(&ft, &st)) return std::nullopt;
  return st;
}

std::optional<std::int64_t> unix_seconds_of(const SYSTEMTIME& utc) {
  FILETIME ft{};
  if (!SystemTimeToFileTime(&utc, &ft)) return std::nullopt;
  const std::uint64_t ticks = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kFileTimeEpochSeconds;
}

// Errors a file held open by another program gives while it holds it.
bool held_by_another(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

// Takes the read-only mark off the file at the name: Windows refuses to
// replace or delete a read-only file, where other systems let the folder's
// owner do both, and a day file the user marked so is the program's all the
// same. Changed through the entry itself (opened at a reparse point, which
// is left alone), never through a link to another file. False when nothing
// changed.
bool clear_read_only(const std::wstring& name) {
  const win::Handle file(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  FILE_BASIC_INFO basic{};
  if (!file || !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) return false;
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (!(basic.FileAttributes & FILE_ATTRIBUTE_READONLY) || (basic.FileAttributes & kNotAFile)) return false;
  // Zero times and no attributes at all mean "leave them as they are".
  const DWORD attributes = basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
  basic = FILE_BASIC_INFO{};
  basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
}

// Deletes a file, read-only or not, or a link itself: DeleteFileW never
// follows one.
bool delete_file(const std::wstring& name) {
  if (DeleteFileW(name.c_str())) return true;
  return GetLastError() == ERROR_ACCESS_DENIED && clear_read_only(name) && DeleteFileW(name.c_str());
}

// The current zone's rules for one year. The system keeps each year's own
// rules where they changed over time; GetTimeZoneInformation (and with it
// localtime_s and _mktime64) would apply this year's rules to every year.
std::optional<TIME_ZONE_INFORMATION> zone_rules_for(std::int64_t year) {
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  TIME_ZONE_INFORMATION tzi{};
  if (!GetTimeZoneInformationForYear(static_cast<USHORT>(year), nullptr, &tzi)) return std::nullopt;
  // The year's rules come from the zone; the user's choice is kept apart.
  DYNAMIC_TIME_ZONE_INFORMATION current{};
  const bool disabled =
      GetDynamicTimeZoneInformation(&current) != TIME_ZONE_ID_INVALID && current.DynamicDaylightTimeDisabled;
  return follow_daylight_choice(tzi, disabled);
}

// Calls `fn` with the name of each regular file directly in the folder. A
// link at the folder's own name (a symbolic link, a junction) is listed where
// it leads: the user chose that place. Links in it are left out.
void for_each_regular_file(const fs::path& folder, const std::function<void(const std::wstring&)>& fn) {
  WIN32_FIND_DATAW found{};
  const win::FindHandle h(FindFirstFileExW((common::entry_name(folder) + L"\\*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0));
  if (!h) return;
  do {
    const common::Entry entry = common::entry_of(found.dwFileAttributes, found.dwReserved0);
    if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !entry.link) fn(found.cFileName);
  } while (FindNextFileW(h.get(), &found));
}

}  // namespace

// A zero transition month means the zone has no daylight time.
TIME_ZONE_INFORMATION follow_daylight_choice(TIME_ZONE_INFORMATION rules, bool daylight_disabled) {
  if (!daylight_disabled) return rules;
  rules.StandardDate = SYSTEMTIME{};
  rules.DaylightDate = SYSTEMTIME{};
  rules.DaylightBias = rules.StandardBias;
  return rules;
}

std::FILE* open_for_reading(const fs::path& path) {
  common::OpenFile file = common::open_regular_file(path, common::LinkAtName::refuse);
  if (!file) return nullptr;
  const int fd = ::_open_osfhandle(file.get(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return nullptr;
  (void)file.release();  // the descriptor owns it now
  std::FILE* f = ::_fdopen(fd, "rb");
  if (f == nullptr) ::_close(fd);
  return f;
}

bool write_new_file(const fs::path& path, std::string_view bytes) {
  // With the reparse-point flag a link at the name counts as standing there,
  // dangling or not.
  return win::write_new_file(common::extended_length_path(path), std::as_bytes(std::span(bytes)), FILE_SHARE_READ,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
}

bool replace_file(const fs::path& from, const fs::path& to) {
  const std::wstring source = common::extended_length_path(from);
  const std::wstring target = common::extended_length_path(to);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && clear_read_only(target)) continue;
    if (attempt == kReplaceAttempts || !held_by_another(error)) return false;
    Sleep(kReplacePauseMs);
  }
}

bool remove_file(const fs::path& path) {
  const std::wstring name = common::entry_name(path);
  // Both calls delete a link itself, never what it names; a link to a folder
  // (or a junction) is removed as a folder.
  if (delete_file(name)) return true;
  const auto entry = common::entry_at(path);
  return entry && entry->link && (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) && RemoveDirectoryW(name.c_str());
}

std::vector<std::string> regular_files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for_each_regular_file(folder, [&](const std::wstring& name) { names.push_back(name_text(name)); });
  return names;
}

void remove_regular_files(const fs::path& folder, const std::function<bool(const std::string&)>& pick) {
  std::vector<std::wstring> picked;
  for_each_regular_file(folder, [&](const std::wstring& name) {
    if (pick(name_text(name))) picked.push_back(name);
  });
  for (const auto& name : picked) delete_file(common::extended_length_path(folder / name));
}

// The roaming profile folder is the user's own already; folders made in it
// inherit that. Each level is made through its extended form, so a data
// folder beyond the old path limit works like any other.
bool create_private_folders(const fs::path& folder) {
  fs::path prefix;
  for (const auto& part : folder) {
    prefix /= part;
    // An existing folder (or a drive, a share) fails here; what matters is
    // checked below.
    CreateDirectoryW(common::extended_length_path(prefix).c_str(), nullptr);
  }
  const DWORD attributes = GetFileAttributesW(common::extended_length_path(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void restrict_to_owner(const fs::path&, int) {}

std::string name_text(const fs::path& name) { return win::narrow(name.native()); }

// By the rules of the instant's year in UTC.
std::optional<LocalTime> local_time_at(std::int64_t unix_seconds) {
  const auto utc = utc_time_at(unix_seconds);
  if (!utc) return std::nullopt;
  const auto rules = zone_rules_for(utc->wYear);
  if (!rules) return std::nullopt;
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(&*rules, &*utc, &local)) return std::nullopt;
  return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

std::optional<std::int64_t> local_midnight_guess(std::int64_t year, int month, int day) {
  const auto rules = zone_rules_for(year);
  if (!rules) return std::nullopt;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  SYSTEMTIME utc{};
  if (!TzSpecificLocalTimeToSystemTime(&*rules, &local, &utc)) return std::nullopt;
  return unix_seconds_of(utc);
}

}  // namespace store::platform
