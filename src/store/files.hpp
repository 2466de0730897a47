// The data folder: where each file lives, how a file is replaced whole, and
// the readers that start the program from whatever is on disk. Writing never
// reports an error and reading never fails: a file that cannot be written is
// skipped until it changes again, one that cannot be read counts as absent
// (and its bytes are kept beside it, store/unreadable.hpp).
// The saving of the engine record lives in engine/core/store_files.hpp.
//
//   <app data>/data/state.json          the stored State
//   <app data>/data/outbox.json         sessions waiting for upload, oldest first
//   <app data>/data/history/<day>.json  the spans that started on that local day
//   any of them with "json.tmp"         a write in progress
//   any of them with ".unreadable-..."  the bytes of a file that could not be read
//
// The program deletes nothing there but what it writes itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "store/days.hpp"
#include "store/state.hpp"

namespace store {

inline constexpr std::string_view kDataFolder = "data";
inline constexpr std::string_view kHistoryFolder = "history";
inline constexpr std::string_view kStateFile = "state.json";
inline constexpr std::string_view kOutboxFile = "outbox.json";
inline constexpr std::int64_t kHistoryKeepMs = 90 * kDayMs;
// The levels under the application data folder: data, history, day files.
inline constexpr int kFolderLevels = 3;
// Stored documents nested deeper than this fail to read.
inline constexpr std::size_t kMaxNesting = 128;

struct Folders {
  std::filesystem::path data_dir;
  std::filesystem::path history_dir;
};

// The data and history folders under the application data folder.
Folders folders_in(const std::filesystem::path& app_data_dir);
// The same, with the history folder and its parents created; a failure is
// ignored (every later write then fails quietly, every read finds nothing).
// On systems with file modes the application data folder and everything in
// it is made private to the user, also what an earlier version left open.
Folders prepare_folders(const std::filesystem::path& app_data_dir);

// The application data folder on Linux: $XDG_DATA_HOME, else
// $HOME/.local/share, joined with the identifier. Either variable counts only
// when it holds an absolute path; none when neither does.
std::optional<std::filesystem::path> linux_app_data_dir(const char* xdg_data_home, const char* home,
                                                        std::string_view identifier);

std::filesystem::path day_file(const std::filesystem::path& history_dir, std::string_view key);

// The whole content of a file, or none on any error.
std::optional<std::string> read_file(const std::filesystem::path& path);
// Parses a stored document: white space around the root only, nesting at most
// kMaxNesting deep.
json::Result<const json::Value*> parse_stored(json::Document& doc, std::string_view text);
// A stored document read whole as one record (or list of records): parsed as
// above, then read by `read` at its root. The error is the first fault found.
template <class T>
json::Result<T> read_stored(std::string_view text, json::Result<T> (*read)(const json::Value&)) {
  json::Document doc;
  auto root = parse_stored(doc, text);
  if (!root) return std::unexpected(std::move(root.error()));
  return read(**root);
}

// Writes the bytes to "<target without .json>.json.tmp" and renames that over
// the target, so the target always holds either its old or its new content;
// the temporary file never stays behind. The temporary file is always made
// anew: whatever stood at its name (a file left by a crash, a link) is
// removed, never written through. Nobody is told of a failure; the result
// only lets the saver try the file again.
bool write_json_file(const std::filesystem::path& target, std::string_view bytes);

// state.json, or the default state when it is missing or cannot be read; a
// file that was read but cannot be parsed is kept as a copy made at `now`.
// Sessions without spans are dropped, and a pairing without its secret (the
// form in which every pairing is written) does not outlive the process.
State load_state(const std::filesystem::path& data_dir, std::int64_t now);

// The day whose file the entry of the history folder is: "<day key>.json",
// its temporary file or a copy kept of it when it could not be read. None for
// any other name: nothing else there is the program's.
std::optional<std::string_view> day_of_history_entry(std::string_view name);

// Deletes the day files of days more than 90 days before now, with their
// temporary files and kept copies, in the folder a link at `history_dir`
// leads to where it is one. Nothing else in the history folder is touched,
// and nothing through a link in it.
void prune_history(const std::filesystem::path& history_dir, std::int64_t now);

}  // namespace store
