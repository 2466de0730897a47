// The rule of the Windows agents layer that tests reach without making links.
#pragma once

namespace agents::platform {

// Of all reparse points, only symbolic links and junctions lead elsewhere; the
// rest (cloud-file placeholders, deduplicated files, ...) are the folder itself.
bool is_link_tag(unsigned long reparse_tag);

}  // namespace agents::platform
