// An engine record whose data folder lives in a test's own folder, with no
// change pending, so a test sees only the notifications it causes.
#pragma once

#include <filesystem>

#include "engine/core/engine.hpp"
#include "store/files.hpp"

namespace support {

inline engine::Engine engine_in(const std::filesystem::path& app_dir) {
  engine::Engine e;
  const auto folders = store::prepare_folders(app_dir);
  e.data_dir = folders.data_dir;
  e.history_dir = folders.history_dir;
  e.changed = false;
  return e;
}

}  // namespace support
