// Copies of data files the program could not read. The program starts from
// defaults when its state cannot be read, counts an unreadable day as empty
// and an unreadable outbox as empty, and its next save replaces such a file.
// Before that, the bytes are kept beside the file, under a name that says so
// and carries the time (UTC):
//
//   state.json.unreadable-20261217T153000Z
//   history/2026-12-17.json.unreadable-20261217T153000Z-2   (a second copy in that second)
//
// At most kUnreadableCopies of them per file, the oldest deleted first, so a
// file broken again and again cannot fill the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace store {

inline constexpr std::size_t kUnreadableCopies = 3;

// "<file name>.unreadable-YYYYMMDDTHHMMSSZ" for the instant (Unix ms).
std::string unreadable_copy_name(std::string_view file_name, std::int64_t now);

// The name of the file a copy was kept of ("state.json" for
// "state.json.unreadable-20261217T153000Z" and its "-2", "-3" ...); none for
// a name that is no such copy.
std::optional<std::string_view> unreadable_copy_of(std::string_view name);

// Keeps the bytes read from `file`, which could not be parsed, beside it, as
// private as the file itself, unless they are empty or a copy already holds
// them; then deletes the oldest copies beyond the limit. Failures are skipped.
void keep_unreadable(const std::filesystem::path& file, std::string_view bytes, std::int64_t now);

}  // namespace store
