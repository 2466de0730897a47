// A day file on disk, read as the program reads one.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "store/days.hpp"
#include "store/files.hpp"

namespace support {

// The spans of the day file; none when it cannot be read or holds no list of
// spans.
inline std::optional<std::vector<Span>> read_spans(const std::filesystem::path& path) {
  const auto text = store::read_file(path);
  if (!text) return std::nullopt;
  return store::parse_spans(*text);
}

}  // namespace support
