/*
 * Serves the platform layer on Windows, where paths are UTF-16. Text is widened or narrowed at
 * each boundary. Absoluteness and normalisation keep UNC and device prefixes intact, and folder
 * names compare without regard to case. File queries go through extended-length paths, and file
 * times, counted in 100 ns ticks since 1601, are shifted to Unix milliseconds.
 */
#include <cstdint>
#include <cwchar>
#include <cstdlib>

#include <windows.h>

#include "agents/platform.hpp"
#include "common/long_path.hpp"
#include "common/reparse.hpp"
#include "win/handle.hpp"
#include "win/wide.hpp"

namespace agents {
namespace platform {
namespace {

// The number of 100 ns ticks between the two epochs.
constexpr std::uint64_t kUnixEpochIn100ns = 116'444'736'000'000'000ULL;  // 1601 to 1970

}  // namespace

const char* const kHomeVariable = "USERPROFILE";

std::optional<fs::path> env_path(const char* name) {
  // The variable is read as wide text, so a value outside the ANSI code page survives.
  const wchar_t* value = ::_wgetenv(win::widen(name).c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return fs::path(value);
}

// File names may hold lone surrogates, which no UTF-8 text can carry.
std::string path_text(const fs::path& path) { return win::narrow(path.native()); }

std::optional<fs::path> path_from_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // Text that widen_strict cannot convert yields no path rather than a path with replacement
  // characters.
  auto wide = win::widen_strict(text);
  if (!wide) return std::nullopt;
  return fs::path(std::move(*wide));
}

namespace {

bool separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// UNC (\\server\share), \\?\ and \\.\ paths.
bool unc_or_device(const std::wstring& w) { return w.size() >= 2 && separator(w[0]) && separator(w[1]); }

}  // namespace

bool is_absolute(const fs::path& path) {
  const std::wstring& w = path.native();
  // OR-ing with 0x20 folds an uppercase drive letter to lowercase, so "C:\x" and "c:\x" pass,
  // while the drive-relative "C:x" does not.
  const bool drive_root =
      w.size() >= 3 && ((w[0] | 0x20) >= L'a' && (w[0] | 0x20) <= L'z') && w[1] == L':' && separator(w[2]);
  return drive_root || unc_or_device(w);
}

fs::path lexically_normal(const fs::path& path) {
  return unc_or_device(path.native()) ? path : path.lexically_normal();
}

bool same_folder(const fs::path& a, const fs::path& b) {
  fs::path x = a;
  fs::path y = b;
  // make_preferred turns '/' into '\', so "C:/a" and "C:\a" compare equal; the whole texts are
  // then compared ordinally with case ignored.
  const std::wstring& wx = x.make_preferred().native();
  const std::wstring& wy = y.make_preferred().native();
  // CompareStringOrdinal takes int lengths, so longer texts cannot be compared and count as
  // different.
  if (wx.size() > 0x7FFFFFFF || wy.size() > 0x7FFFFFFF) return false;
  return ::CompareStringOrdinal(wx.data(), static_cast<int>(wx.size()), wy.data(), static_cast<int>(wy.size()), TRUE) ==
         CSTR_EQUAL;
}

bool is_real_directory(const fs::path& path) {
  const DWORD a = ::GetFileAttributesW(common::extended_length_path(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // A folder with no reparse point is real; for one that has a reparse point, entry_at's link flag
  // decides.
  if (!(a & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  const auto entry = common::entry_at(path);
  return entry && !entry->link;
}

std::optional<FileStamp> stat_file(const fs::path& path) {
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows links; without
  // FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all.
  const win::Handle file(::CreateFileW(common::extended_length_path(path).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  // FILE_TYPE_DISK keeps out pipes and character devices that share file names.
  const bool ok = ::GetFileType(file.get()) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file.get(), &info);
  if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  const std::uint64_t t =
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  // Write times before 1970 yield no stamp, so the subtraction below cannot wrap.
  if (t < kUnixEpochIn100ns) return std::nullopt;
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // Ticks past the Unix epoch divided by 10'000 give milliseconds: 10'000 ticks past it is 1 ms.
  return FileStamp{static_cast<std::int64_t>((t - kUnixEpochIn100ns) / 10'000), size};
}

}  // namespace platform

bool ReadFile::read_at(std::uint64_t offset, std::size_t size, char* out) const {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t pos = offset + done;
    // Each call carries its own position in OVERLAPPED, so the read is positional and never
    // depends on the handle's current offset.
    at.Offset = static_cast<DWORD>(pos & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(pos >> 32);
    const std::size_t left = size - done;
    // Each request is capped at 0x40000000 bytes to fit a DWORD; the loop issues further requests
    // for the rest.
    const DWORD want = left > 0x40000000u ? DWORD{0x40000000u} : static_cast<DWORD>(left);
    DWORD got = 0;
    // Reading 0 bytes means end of file, so a range past the end fails instead of looping forever.
    if (!::ReadFile(reinterpret_cast<HANDLE>(file_.get()), out + done, want, &got, &at) || got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace agents
