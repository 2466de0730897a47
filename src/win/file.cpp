/*
 * Creates a file that must not yet exist, writes all the bytes in DWORD-sized pieces and closes
 * it; on any failure it deletes the file and puts back the failed step's error.
 */
#include "win/file.hpp"

#include <algorithm>

#include "win/handle.hpp"

namespace win {

namespace {

// The largest piece one WriteFile call is given.
constexpr std::size_t kWritePiece = std::size_t{1} << 30;

}  // namespace

bool write_new_file(const std::wstring& name, std::span<const std::byte> bytes, DWORD share, DWORD flags) {
  Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, flags, nullptr));
  if (!file) return false;
  bool written = true;
  for (std::size_t done = 0; written && done < bytes.size();) {
    // At most 1 GiB goes to one call, so 3 GiB of contents go as three pieces of 1 GiB.
    const auto piece = static_cast<DWORD>(std::min(bytes.size() - done, kWritePiece));
    DWORD n = 0;
    written = WriteFile(file.get(), bytes.data() + done, piece, &n, nullptr) && n > 0;
    done += n;
  }
  DWORD error = GetLastError();  // the write's, when it failed
  const bool closed = file.close();
  if (written && closed) return true;
  if (written) error = GetLastError();  // the close's
  // DeleteFileW can set its own error, so the saved one is restored after it.
  DeleteFileW(name.c_str());
  SetLastError(error);
  return false;
}

}  // namespace win
