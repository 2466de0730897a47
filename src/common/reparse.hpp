// Which of the Windows file system's reparse points are links.
#pragma once

namespace common {

// Of all reparse points, only symbolic links and junctions lead to another
// place; the rest (cloud-file placeholders, deduplicated files, ...) are the
// file or folder itself.
bool is_link_tag(unsigned long reparse_tag);

}  // namespace common
