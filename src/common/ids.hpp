// Random identifiers of spans and sessions.
#pragma once

#include <functional>
#include <string>

namespace ids {

// A version 4 UUID in lower-case hyphenated form (36 characters), from the
// operating system's cryptographic random source.
std::string new_uuid();

// Where code that makes records takes its ids from: new_uuid in the program,
// a predictable sequence in tests.
using NewId = std::function<std::string()>;

}  // namespace ids
