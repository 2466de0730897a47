// The engine's one per-platform fact, as the Windows build has it.
#include <gtest/gtest.h>

#include <string_view>

#include "engine/core/platform_name.hpp"

TEST(EnginePlatform, ThePageIsToldWin32) { EXPECT_EQ(std::string_view(engine::kPlatform), "win32"); }
