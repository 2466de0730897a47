// The operating system under the store: opening, writing and replacing files
// through the system's own paths, file names as text, and the local clock's
// time-zone rules. One implementation per system (platform_posix.cpp,
// platform_windows.cpp), picked in CMake; nothing else in the store knows which.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store::platform {

// A C stream reading the file's bytes, or null. C streams, not iostreams:
// reading a failing disk must give an error, and the library's iostreams
// throw from inside a read instead. Only a regular file (on Windows a file on
// a disk) is opened, and without waiting: anything else at the path (a pipe,
// a device, a folder) gives null at once, and so does a link at the file's
// own name, which is never followed (a link in the folders above it is).
[[nodiscard]] std::FILE* open_for_reading(const std::filesystem::path& path);

// Creates the file anew, open to its owner only, and writes the whole text to
// it; an interrupted write is continued. Fails when anything stands at the
// path already (a file, a folder, a link: nothing is ever written through a
// link), and when the file could not be written or closed whole, in which
// case the file it created is deleted again.
[[nodiscard]] bool write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` to `to` in the same folder, replacing a file at `to` (a
// read-only one too) or a link there itself.
[[nodiscard]] bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes a file, or a link itself and never what it names; a folder at the
// path stays. A read-only file goes too, on every system alike. False when
// nothing was deleted.
bool remove_file(const std::filesystem::path& path);

// The names (as name_text gives them) of the regular files directly in the
// folder; links, folders and anything else in it are left out. A folder whose
// own name is a link (on Windows a symbolic link or a junction) is listed
// where the link leads: whoever made the data folder or `history` a link
// chose that place for it. Nothing when the folder cannot be listed.
[[nodiscard]] std::vector<std::string> regular_files_in(const std::filesystem::path& folder);

// Deletes the regular files directly in the folder whose names `pick` takes,
// read-only ones too, by the rules of regular_files_in: a link in the folder
// is never followed and stays. Failures are skipped.
void remove_regular_files(const std::filesystem::path& folder, const std::function<bool(const std::string&)>& pick);

// Creates the folder and whichever of its parents are missing. Where the
// system gives files an owner and modes, each folder created is open to its
// owner only; folders that exist already keep their modes. False when the
// folder does not exist afterwards.
[[nodiscard]] bool create_private_folders(const std::filesystem::path& folder);

// Takes group and other access away from the folder and from the folders and
// files below it, at most `depth` levels down (0: the folder alone). A
// symbolic link is never followed, neither at `folder` itself nor below it,
// so nothing outside the tree changes. Failures are skipped. Where the system
// has no such modes (Windows: the user's own profile folder) nothing happens.
void restrict_to_owner(const std::filesystem::path& folder, int depth);

// A file name as text for comparing with day keys. On Windows names are
// UTF-16 and an unpaired surrogate becomes U+FFFD; elsewhere the bytes serve
// as they are (any byte that is not ASCII sorts after every day key anyway).
[[nodiscard]] std::string name_text(const std::filesystem::path& name);

// What the local clock shows.
struct LocalTime {
  std::int64_t year = 0;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The local clock's reading at an instant (Unix seconds), by the zone's rules
// for that time; none when the system has no rules or no date for it.
[[nodiscard]] std::optional<LocalTime> local_time_at(std::int64_t unix_seconds);

// An instant (Unix seconds) at which the local clock shows about 00:00 of the
// date, or none: only a first guess for the exact search in days.cpp.
[[nodiscard]] std::optional<std::int64_t> local_midnight_guess(std::int64_t year, int month, int day);

}  // namespace store::platform
