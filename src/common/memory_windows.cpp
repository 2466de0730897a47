#include "common/memory.hpp"

#include <malloc.h>

namespace memory {

// The C runtime's heap decommits its free blocks.
void give_back() { _heapmin(); }

}  // namespace memory
