// Reading other programs' files: metadata, whole lines of a log's head and
// tail, and the texts of paths.
#include <algorithm>

#include "agents/agents.hpp"
#include "agents/detail.hpp"
#include "agents/platform.hpp"
#include "text/unicode.hpp"
#include "text/text.hpp"

namespace agents {
namespace {

// Most log lines are plain ASCII and need no decoding at all.
std::string as_text(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return unicode::valid_utf8(bytes);
  }
  return std::string(bytes);
}

}  // namespace

std::optional<FileStamp> modified_ms(const fs::path& path) { return platform::stat_file(path); }

// A fifo or device put where a log was expected cannot hold the scanner. A
// link at the log's own name is followed: an agent's files may be links.
std::optional<ReadFile> ReadFile::open(const fs::path& path) {
  auto file = common::open_regular_file(path, common::LinkAtName::follow);
  if (!file) return std::nullopt;
  return ReadFile(std::move(file));
}

std::vector<std::string> read_lines(const ReadFile& file, std::uint64_t start, std::uint64_t end,
                                    std::uint64_t file_size) {
  std::vector<std::string> lines;
  if (end <= start) return lines;
  std::string bytes(static_cast<std::size_t>(end - start), '\0');
  if (!file.read_at(start, bytes.size(), bytes.data())) return lines;
  const std::string_view all(bytes);
  std::size_t from = 0;
  bool first = true;
  for (;;) {
    const std::size_t nl = all.find('\n', from);
    const bool last = nl == std::string_view::npos;
    const std::string_view piece = all.substr(from, last ? std::string_view::npos : nl - from);
    // A piece at either edge of the range may be a line cut in two.
    const bool cut = (first && start > 0) || (last && end < file_size);
    if (!cut) lines.push_back(as_text(piece));
    if (last) break;
    from = nl + 1;
    first = false;
  }
  return lines;
}

std::vector<std::string> read_head_tail(const fs::path& path, std::uint64_t size) {
  const auto file = ReadFile::open(path);
  if (!file) return {};
  auto lines = read_lines(*file, 0, std::min(size, kHeadBytes), size);
  if (size > kHeadBytes) {
    auto tail = read_lines(*file, std::max(kHeadBytes, size - std::min(size, kTailBytes)), size, size);
    lines.insert(lines.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
  }
  return lines;
}

const rapidjson::Value* detail::member(const rapidjson::Value* value, std::string_view key) {
  if (value == nullptr || !value->IsObject()) return nullptr;
  const auto m = value->FindMember(rapidjson::Value(rapidjson::StringRef(key.data(), key.size())));
  return m == value->MemberEnd() ? nullptr : &m->value;
}

std::optional<std::string> json_str(const rapidjson::Value* value, std::string_view key) {
  const auto* m = detail::member(value, key);
  if (m == nullptr || !m->IsString()) return std::nullopt;
  const auto s = text::trim(std::string_view(m->GetString(), m->GetStringLength()));
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

std::optional<std::string> file_name_text(const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty()) return std::nullopt;
  return platform::path_text(name);
}

}  // namespace agents
