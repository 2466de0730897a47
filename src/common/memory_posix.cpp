#include "common/memory.hpp"

#include <malloc.h>

namespace memory {

// glibc's allocator, the C library of every POSIX build.
void give_back() { malloc_trim(0); }

}  // namespace memory
