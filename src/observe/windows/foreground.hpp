// The foreground window and its process through Win32, and the time since
// the last input: raw inputs that the rules in observe/rules.hpp turn into
// the sample.
#pragma once

#include "win/windows.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace observe::windows {

inline constexpr int kTitleUnits = 512;
inline constexpr DWORD kImagePathUnits = 1024;

// The window's text; none when it is empty or cannot be read. Read from the
// system's copy, without a message to the window: a window whose thread is
// busy or hung cannot hold up the sample.
std::optional<std::string> window_title(HWND window);

// Whether the window's thread answers a message within `limit_ms`. A window
// that does not (hung, or busy for longer) is not asked anything else.
inline constexpr UINT kAnswerLimitMs = 200;
bool window_answers(HWND window, UINT limit_ms = kAnswerLimitMs);

// The system's frame host draws the frames of store apps: all their windows
// belong to its process, and the app itself runs in another.
bool is_frame_host(std::string_view image_path);
// The process of a child window of `frame` that belongs to a process other
// than `frame_process`: the app a frame host shows. 0 when there is none.
DWORD hosted_process(HWND frame, DWORD frame_process);

// The full image path of a process; none when it cannot be opened or its
// image name read.
std::optional<std::string> image_path_of(DWORD process_id);
// The full image path of the program the window shows: the process that owns
// the window, or for a store app's frame the app's own process.
std::optional<std::string> process_image_path(HWND window);

// Seconds since the last keyboard or mouse input; 0 when unreadable.
double read_idle_seconds();

}  // namespace observe::windows
