// (POSIX only) Opening a file that must be a regular file, for reading.
#pragma once

#include <filesystem>

namespace common {

// The descriptor of a regular file opened read-only (close-on-exec), or -1.
// Only a regular file is opened: a pipe holds its reader until someone
// writes to it, a device can give bytes without end or act when opened (a
// tape rewinds), and a folder has no bytes to give. The entry is looked at
// first, so nothing else is even opened, and again once open, since it may
// have been swapped in between; the open itself does not wait either, for a
// pipe swapped in would hold it.
int open_regular_file(const std::filesystem::path& path);

}  // namespace common
