#include "common/long_path.hpp"
#include "common/regular_file.hpp"
#include "common/reparse.hpp"
#include "win/handle.hpp"

namespace common {
namespace {

// Without backup semantics a folder does not open at all.
win::Handle open_for_reading(const std::wstring& name, DWORD flags) {
  return win::Handle(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
}

bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{};
  BY_HANDLE_FILE_INFORMATION y{};
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

void OpenFile::close() {
  if (*this) CloseHandle(reinterpret_cast<HANDLE>(release()));
}

OpenFile open_regular_file(const std::filesystem::path& path, LinkAtName link) {
  const std::wstring name = extended_length_path(path);
  // Opened at the reparse point itself, a link is the link and not its target.
  win::Handle file = open_for_reading(name, link == LinkAtName::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return {};
  if (link == LinkAtName::refuse) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag)) return {};
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (is_link_tag(tag.ReparseTag)) return {};
      // Any other reparse point (a cloud file's placeholder, a deduplicated
      // file) is the file itself, whose bytes its file system's filter gives
      // only to an open that passes through it: opened so once more, and kept
      // only while it is still the same file.
      win::Handle through = open_for_reading(name, 0);
      if (!through || GetFileType(through.get()) != FILE_TYPE_DISK || !same_file(file.get(), through.get())) return {};
      file = std::move(through);
    }
  }
  return OpenFile(reinterpret_cast<std::intptr_t>(file.release()));
}

}  // namespace common
