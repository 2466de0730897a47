// The program's version text. Its one home is the CMake project version; the
// build writes it into a translation unit of its own (version.cpp.in), so a
// test build of another version relinks the same objects with only that
// definition differing.
#pragma once

#include <string_view>

extern const std::string_view kVersion;
