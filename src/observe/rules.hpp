// The observer's rules on plain strings and numbers, shared by every platform
// layer: each layer only gathers the raw inputs (a window text, an image path,
// consent-store entries, input tick counts) and passes them through these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/known_apps.hpp"
#include "observe/observation.hpp"

namespace observe {

struct ExecutableNames {
  std::string exe;  // the file name, lower-cased
  std::string app;  // exe without any trailing ".exe" (may be empty)
};

// The file name after the last '\' or '/' of a process image path.
ExecutableNames name_executable(std::string_view path);

// Sets exe and app from the foreground process's image path, then the browser
// fields: a supported browser gets `granted` and a cleaned page title; any
// other executable gets none. The address stays for the layer to read.
void apply_executable(Observation& obs, std::string_view image_path);

// Browser names that windows append to their page titles, tried in order; the
// first one that ends the title is removed.
inline constexpr std::array<std::string_view, 8> BROWSER_TITLE_SUFFIXES = {
    " - Microsoft\u200b Edge", " - Microsoft Edge",  " - Google Chrome", " - Brave", " - Vivaldi", " - Opera",
    " \u2014 Mozilla Firefox", " - Mozilla Firefox",
};

// The page title inside a browser's window text: trimmed, without the
// browser's name and without a trailing "and 3 more pages" of a tab group;
// none when nothing is left.
std::optional<std::string> clean_browser_title(std::string_view title);

// Names that may be listed as meeting applications using the microphone: the
// same names the engine prefers meetings by, compared exactly after
// lower-casing, so only the all-lower-case ones can ever be listed.
inline constexpr const auto& MIC_MEETING_APPS = catalog::MEETING_APP_ORDER;

// The entry name of a packaged application in the microphone consent store:
// every "MSTeams…" package counts as "ms-teams.exe".
std::string packaged_entry_name(std::string_view child_name);

// What the consent store says about the microphone, gathered entry by entry.
struct MicUse {
  bool in_use = false;
  std::vector<std::string> apps;

  // Notes an entry that is using the microphone now. Desktop programs are
  // named by their path with '#' for each separator; the part after the last
  // '#' is lower-cased and listed when it is a meeting application.
  void note_in_use(std::string_view entry_name);
  // Sorted by bytes, duplicates removed.
  std::vector<std::string> sorted_apps() const;
};

// Seconds between two readings of a 32-bit millisecond tick counter that
// wraps; the distance stays right across a wrap.
double idle_seconds(std::uint32_t now_tick, std::uint32_t last_input_tick);

}  // namespace observe
