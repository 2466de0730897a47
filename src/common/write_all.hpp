// (POSIX only) Writing bytes whole to a descriptor.
#pragma once

#include <cstddef>
#include <span>

namespace common {

// Writes all the bytes, carrying on after a signal interrupted the write (a
// slow disk or a network folder blocks it long enough for one to arrive).
// False when the rest could not be written, errno then telling why.
[[nodiscard]] bool write_all(int fd, std::span<const std::byte> bytes);

}  // namespace common
