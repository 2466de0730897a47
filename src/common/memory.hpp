// Hands freed heap memory back to the system. The allocator keeps what a
// large piece of work freed for reuse, which for a program that runs all day
// and does such work rarely only inflates its footprint.
#pragma once

namespace memory {

void give_back();

}  // namespace memory
