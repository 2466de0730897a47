#include "store/files.hpp"

#include <cstdio>

#include "store/platform.hpp"
#include "store/state_json.hpp"
#include "store/unreadable.hpp"

namespace store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJsonExtension = ".json";
constexpr std::string_view kTemporaryExtension = ".json.tmp";

// Counts the nesting of arrays and objects outside strings. Runs before the
// parser, which rejects whatever else is malformed.
bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  json::StringTracker strings;
  for (const char c : text) {
    if (!strings.outside(c)) continue;
    if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

bool absolute_path_text(const char* s) { return s != nullptr && *s != '\0' && fs::path(s).is_absolute(); }

}  // namespace

Folders folders_in(const fs::path& app_data_dir) {
  Folders f;
  f.data_dir = app_data_dir / kDataFolder;
  f.history_dir = f.data_dir / kHistoryFolder;
  return f;
}

Folders prepare_folders(const fs::path& app_data_dir) {
  Folders f = folders_in(app_data_dir);
  (void)platform::create_private_folders(f.history_dir);
  // Earlier versions left the tree readable by every user of the machine.
  platform::restrict_to_owner(app_data_dir, kFolderLevels);
  return f;
}

std::optional<fs::path> linux_app_data_dir(const char* xdg_data_home, const char* home, std::string_view identifier) {
  if (absolute_path_text(xdg_data_home)) return fs::path(xdg_data_home) / identifier;
  if (absolute_path_text(home)) return fs::path(home) / ".local" / "share" / identifier;
  return std::nullopt;
}

fs::path day_file(const fs::path& history_dir, std::string_view key) {
  std::string name(key);
  name += kJsonExtension;
  return history_dir / name;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::FILE* f = platform::open_for_reading(path);
  if (f == nullptr) return std::nullopt;
  std::string text;
  char buf[64 * 1024];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

json::Result<const json::Value*> parse_stored(json::Document& doc, std::string_view text) {
  if (!nesting_within(text, kMaxNesting)) return json::fail("nested too deeply");
  return doc.parse(text);
}

bool write_json_file(const fs::path& target, std::string_view bytes) {
  fs::path tmp = target;
  tmp.replace_extension(kTemporaryExtension);
  // Whatever stands at the name, a file left by a crash or a link someone
  // put there, goes: the file is made anew, never written through it.
  platform::remove_file(tmp);
  // A failed write removes what it made (on a full disk a partial file only
  // holds the space the next write needs), and a short or failed write never
  // replaces the target.
  if (!platform::write_new_file(tmp, bytes)) return false;
  if (platform::replace_file(tmp, target)) return true;
  platform::remove_file(tmp);
  return false;
}

State load_state(const fs::path& data_dir, std::int64_t now) {
  State state;
  const fs::path file = data_dir / kStateFile;
  if (auto text = read_file(file)) {
    if (auto read = parse_state(*text))
      state = std::move(*read);
    else
      keep_unreadable(file, *text, now);
  }
  std::erase_if(state.sessions.open, [](const Session& s) { return s.spans.empty(); });
  if (state.pairing && state.pairing->pollSecret.empty()) state.pairing.reset();
  return state;
}

std::optional<std::string_view> day_of_history_entry(std::string_view name) {
  if (const auto kept_of = unreadable_copy_of(name))
    name = *kept_of;
  else if (name.ends_with(kTemporaryExtension))
    name.remove_suffix(kTemporaryExtension.size() - kJsonExtension.size());
  if (!name.ends_with(kJsonExtension)) return std::nullopt;
  name.remove_suffix(kJsonExtension.size());
  if (!is_day_key(name)) return std::nullopt;
  return name;
}

void prune_history(const fs::path& history_dir, std::int64_t now) {
  const std::string cutoff = day_key(now - kHistoryKeepMs);
  platform::remove_regular_files(history_dir, [&](const std::string& name) {
    const auto day = day_of_history_entry(name);
    return day && *day < cutoff;
  });
}

}  // namespace store
