// The one way the program ends on a broken invariant or a fatal start-up failure.
#pragma once

#include <string_view>

[[noreturn]] void panic(std::string_view message);
