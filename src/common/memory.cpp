#include "common/memory.hpp"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif

namespace memory {

void give_back() {
#if defined(__GLIBC__)
  malloc_trim(0);
#elif defined(_WIN32)
  // The C runtime's heap decommits its free blocks.
  _heapmin();
#endif
}

}  // namespace memory
