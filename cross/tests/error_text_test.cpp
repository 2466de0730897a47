// The system's words for an error code, on one line.
#include <gtest/gtest.h>

#include "win/error_text.hpp"

namespace {

TEST(ErrorText, IsOneLineWithoutTheSystemsLineBreak) {
  for (const DWORD code : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}}) {
    const std::string text = win::error_text(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_FALSE(text.ends_with(' ')) << text;
  }
}

TEST(ErrorText, IsEmptyForACodeTheSystemHasNoWordsFor) { EXPECT_EQ(win::error_text(0x2FFFFFFF), ""); }

}  // namespace
