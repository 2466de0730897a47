#include "observe/windows/foreground.hpp"

#include <algorithm>
#include <array>

#include "observe/rules.hpp"
#include "text/text.hpp"
#include "win/handle.hpp"
#include "win/wide.hpp"

namespace observe::windows {

static_assert(sizeof(LASTINPUTINFO) == 8);

std::optional<std::string> window_title(HWND window) {
  std::array<wchar_t, kTitleUnits> buffer{};
  const int copied = InternalGetWindowText(window, buffer.data(), kTitleUnits);
  if (copied <= 0) return std::nullopt;
  const std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(copied), kTitleUnits - 1);
  return win::narrow({buffer.data(), units});
}

bool window_answers(HWND window, UINT limit_ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, limit_ms, &result) != 0;
}

bool is_frame_host(std::string_view image_path) {
  const std::size_t slash = image_path.find_last_of("\\/");
  const std::string_view file = slash == std::string_view::npos ? image_path : image_path.substr(slash + 1);
  return text::ascii_lower(file) == "applicationframehost.exe";
}

DWORD hosted_process(HWND frame, DWORD frame_process) {
  struct Search {
    DWORD frame_process;
    DWORD found;
  } search{frame_process, 0};
  EnumChildWindows(
      frame,
      [](HWND child, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(child, &owner);
        if (owner == 0 || owner == s.frame_process) return TRUE;
        s.found = owner;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::optional<std::string> process_image_path(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  auto image = image_path_of(process_id);
  if (image && is_frame_host(*image)) {
    // A frame without its app (still starting, or suspended) stays the frame host's.
    if (const DWORD app = hosted_process(window, process_id)) {
      if (auto hosted = image_path_of(app)) return hosted;
    }
  }
  return image;
}

std::optional<std::string> image_path_of(DWORD process_id) {
  const win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return std::nullopt;
  std::array<wchar_t, kImagePathUnits> buffer{};
  DWORD size = kImagePathUnits;
  if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) return std::nullopt;
  return win::narrow({buffer.data(), std::min(size, kImagePathUnits)});
}

double read_idle_seconds() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  if (!GetLastInputInfo(&info)) return 0.0;
  return idle_seconds(GetTickCount(), info.dwTime);
}

}  // namespace observe::windows
