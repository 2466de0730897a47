// The piece of the POSIX store layer that tests reach on their own: a file's
// own writes can hardly be interrupted, a pipe's can.
#pragma once

#include <string_view>

namespace store::platform {

// Writes the whole text to the descriptor, carrying on after a signal
// interrupted the write. False when the rest could not be written.
[[nodiscard]] bool write_all(int fd, std::string_view bytes);

}  // namespace store::platform
