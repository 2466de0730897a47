// Making a junction, the Windows link to a folder that needs no privilege,
// for tests of code that must not follow one.
#pragma once

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace cross_test {

// A junction at `link` to the folder `target`, made the way the system's own
// tools make one; false where the file system cannot hold it.
inline bool make_junction(const std::filesystem::path& link, const std::filesystem::path& target) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  const HANDLE h = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The mount-point reparse data: the NT name of the target, then its display name.
  const std::wstring nt_name = L"\\??\\" + target.native();
  const std::wstring& print_name = target.native();
  const auto nt_bytes = static_cast<WORD>(nt_name.size() * sizeof(wchar_t));
  const auto print_bytes = static_cast<WORD>(print_name.size() * sizeof(wchar_t));
  std::vector<unsigned char> data(8 + 8 + nt_bytes + 2 + print_bytes + 2, 0);
  auto put16 = [&data](std::size_t at, WORD value) { std::memcpy(data.data() + at, &value, sizeof value); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(data.data(), &tag, sizeof tag);
  put16(4, static_cast<WORD>(data.size() - 8));  // the data after this header
  put16(8, 0);                                   // the NT name's offset
  put16(10, nt_bytes);
  put16(12, static_cast<WORD>(nt_bytes + 2));  // the display name's offset
  put16(14, print_bytes);
  std::memcpy(data.data() + 16, nt_name.data(), nt_bytes);
  std::memcpy(data.data() + 16 + nt_bytes + 2, print_name.data(), print_bytes);
  DWORD returned = 0;
  const bool ok = ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()), nullptr,
                                    0, &returned, nullptr);
  ::CloseHandle(h);
  return ok;
}

}  // namespace cross_test
