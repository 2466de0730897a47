// (Windows only) Which of the file system's reparse points are links, and the
// entry at a path as its folder lists it: a link's own kind is told by its
// reparse tag, which a listing gives and GetFileAttributesW does not.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace common {

// Of all reparse points, only symbolic links and junctions lead to another
// place; the rest (cloud-file placeholders, deduplicated files, ...) are the
// file or folder itself.
bool is_link_tag(unsigned long reparse_tag);

// An entry of a folder itself, never what a link there leads to.
struct Entry {
  unsigned long attributes = 0;  // FILE_ATTRIBUTE_*
  bool link = false;
};

// The entry as a listing (WIN32_FIND_DATAW) tells it: its attributes, and the
// reparse tag in dwReserved0.
Entry entry_of(unsigned long attributes, unsigned long reserved0);

// The extended-length form of a path as the name of the entry itself: with a
// closing separator it would name what a link there leads to.
std::wstring entry_name(const std::filesystem::path& path);

// The entry at the path, as its folder lists it; none when nothing stands there.
std::optional<Entry> entry_at(const std::filesystem::path& path);

}  // namespace common
