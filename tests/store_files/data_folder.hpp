// A data folder of a test's own with an engine record on it, and the small
// helpers the data folder's tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "engine/core/engine.hpp"
#include "store/files.hpp"
#include "store/record_json.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace store_files_test {

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string text_of(const std::filesystem::path& p) { return store::read_file(p).value_or("<missing>"); }

// The names of the entries directly in a folder.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The copies kept of a file that could not be read, by name, with their bytes.
inline std::map<std::string, std::string> copies_of(const std::filesystem::path& file) {
  std::map<std::string, std::string> out;
  const std::regex copy(std::regex_replace(file.filename().string(), std::regex("\\."), "\\.") +
                        "\\.unreadable-[0-9]{8}T[0-9]{6}Z(-[0-9])?");
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, copy)) out[name] = text_of(entry.path());
  }
  return out;
}

inline std::string sessions_json(const std::vector<Session>& list) {
  std::string out;
  json::Writer w(out);
  store::ser_sessions(list, w);
  return out;
}

inline std::string spans_json(const std::vector<Span>& list) {
  std::string out;
  json::Writer w(out);
  store::ser_spans(list, w);
  return out;
}

class DataFolder : public ::testing::Test {
 protected:
  DataFolder() : tz_("Europe/Berlin") {
    const auto f = store::prepare_folders(dir_.path());
    e_.data_dir = f.data_dir;
    e_.history_dir = f.history_dir;
  }
  std::filesystem::path data(const std::string& name) const { return e_.data_dir / name; }

  support::TempDir dir_;
  support::ScopedTimeZone tz_;
  engine::Engine e_;
};

}  // namespace store_files_test
