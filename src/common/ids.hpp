// Random identifiers of spans and sessions.
#pragma once

#include <string>

namespace ids {

// A version 4 UUID in lower-case hyphenated form (36 characters), from the
// operating system's cryptographic random source.
std::string new_uuid();

}  // namespace ids
