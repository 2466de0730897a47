#include "store/files.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "store/state_json.hpp"
#include "text/unicode.hpp"

namespace store {

namespace fs = std::filesystem;

namespace {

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

// A file name as text for comparing with day keys. On Windows names are
// UTF-16 and an unpaired surrogate becomes U+FFFD; elsewhere the bytes serve
// as they are (any byte that is not ASCII sorts after every day key anyway).
std::string name_text(const fs::path& name) {
#ifdef _WIN32
  const std::wstring& w = name.native();
  return unicode::utf16_to_utf8(w.data(), w.size());
#else
  return name.native();
#endif
}

// Writes the whole text to a new or emptied file.
bool write_whole_file(const fs::path& path, std::string_view bytes) {
#ifdef _WIN32
  std::FILE* f = ::_wfopen(path.c_str(), L"wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  return written && closed;
#else
  // A signal arriving while a slow disk or a network folder blocks the write
  // interrupts it; that must not cost the save, so the rest is written again.
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool written = true;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else
      written = n < 0 && errno == EINTR;
  }
  // Not retried on failure: the descriptor is released even then.
  const bool closed = ::close(fd) == 0;
  return written && closed;
#endif
}

}  // namespace

Folders folders_in(const fs::path& app_data_dir) {
  Folders f;
  f.data_dir = app_data_dir / kDataFolder;
  f.history_dir = f.data_dir / kHistoryFolder;
  return f;
}

Folders prepare_folders(const fs::path& app_data_dir) {
  Folders f = folders_in(app_data_dir);
  std::error_code ec;
  fs::create_directories(f.history_dir, ec);
  return f;
}

std::optional<fs::path> linux_app_data_dir(const char* xdg_data_home, const char* home, std::string_view identifier) {
  if (absolute_path_text(xdg_data_home)) return fs::path(xdg_data_home) / identifier;
  if (absolute_path_text(home)) return fs::path(home) / ".local" / "share" / identifier;
  return std::nullopt;
}

fs::path day_file(const fs::path& history_dir, std::string_view key) {
  std::string name(key);
  name += ".json";
  return history_dir / name;
}

std::optional<std::string> read_file(const fs::path& path) {
  // C streams, not iostreams: reading a folder or a failing disk must give
  // none, and the library's iostreams throw from inside a read instead.
#ifdef _WIN32
  std::FILE* f = ::_wfopen(path.c_str(), L"rb");
#else
  std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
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

void write_json_file(const fs::path& target, std::string_view bytes) {
  fs::path tmp = target;
  tmp.replace_extension(".json.tmp");
  if (!write_whole_file(tmp, bytes)) return;  // a short or failed write never replaces the target
  std::error_code ec;
  fs::rename(tmp, target, ec);
}

State load_state(const fs::path& data_dir) {
  State state;
  if (auto text = read_file(data_dir / kStateFile)) {
    if (auto read = parse_state(*text)) state = std::move(*read);
  }
  std::erase_if(state.sessions.open, [](const Session& s) { return s.spans.empty(); });
  if (state.pairing && state.pairing->pollSecret.empty()) state.pairing.reset();
  return state;
}

void prune_history(const fs::path& history_dir, std::int64_t now) {
  const std::string cutoff = day_key(now - kHistoryKeepMs);
  std::error_code ec;
  fs::directory_iterator it(history_dir, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string stem = name_text(it->path().filename());
    while (stem.ends_with(".json")) stem.resize(stem.size() - 5);
    if (!(stem < cutoff)) continue;
    // Only files go: a folder with an old name stays.
    std::error_code kind_ec;
    if (it->symlink_status(kind_ec).type() == fs::file_type::directory || kind_ec) continue;
    std::error_code rm_ec;
    fs::remove(it->path(), rm_ec);
  }
}

}  // namespace store
