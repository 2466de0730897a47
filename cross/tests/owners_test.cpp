// The owners close what they hold exactly once, and hand it on when moved.
#include <gtest/gtest.h>

#include <utility>

#include "win/handle.hpp"

namespace {

win::Handle new_event() { return win::Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

bool is_open(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(Handle, ClosesWhatItHoldsWhenItEnds) {
  HANDLE raw = nullptr;
  {
    const win::Handle event = new_event();
    ASSERT_TRUE(event);
    raw = event.get();
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(Handle, AMoveHandsTheHandleOnAndReleaseHandsItOut) {
  win::Handle first = new_event();
  const HANDLE raw = first.get();
  win::Handle second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), raw);
  const HANDLE released = second.release();
  EXPECT_FALSE(second);
  EXPECT_TRUE(is_open(released));
  CloseHandle(released);
}

TEST(Handle, BothOfTheSystemsNoneValuesHoldNothing) {
  EXPECT_FALSE(win::Handle());
  EXPECT_FALSE(win::Handle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(win::FindHandle(INVALID_HANDLE_VALUE));
}

}  // namespace
