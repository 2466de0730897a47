/*
 * Windows helpers that pick out links among reparse points and read a path's own folder entry
 * through FindFirstFileExW, whose listing carries the reparse tag.
 */
#include "common/reparse.hpp"

#include "common/long_path.hpp"
#include "win/handle.hpp"

namespace common {

bool is_link_tag(unsigned long reparse_tag) {
  return reparse_tag == IO_REPARSE_TAG_SYMLINK || reparse_tag == IO_REPARSE_TAG_MOUNT_POINT;
}

Entry entry_of(unsigned long attributes, unsigned long reserved0) {
  return Entry{attributes, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && is_link_tag(reserved0)};
}

std::wstring entry_name(const std::filesystem::path& path) {
  std::wstring name = extended_length_path(path);
  while (name.size() > 1 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
  return name;
}

std::optional<Entry> entry_at(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found{};
  const win::FindHandle h(
      FindFirstFileExW(entry_name(path).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  // A failed search, whatever the cause, reads as nothing standing there.
  if (!h) return std::nullopt;
  return entry_of(found.dwFileAttributes, found.dwReserved0);
}

}  // namespace common
