// The repository of a working folder: the nearest folder above it holding
// ".git", and the remote named in that repository's configuration.
#include <system_error>
#include <utility>

#include "agents/agents.hpp"
#include "agents/platform.hpp"
#include "text/unicode.hpp"
#include "text/text.hpp"

namespace agents {
namespace {

// Git's own files are a few hundred bytes; anything far larger is not one.
constexpr std::uint64_t kMaxGitFileBytes = 1 << 20;

std::optional<std::string> read_text(const fs::path& path) {
  const auto stamp = platform::stat_file(path);
  if (!stamp || stamp->size > kMaxGitFileBytes) return std::nullopt;
  const auto file = ReadFile::open(path);
  if (!file) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(stamp->size), '\0');
  if (!file->read_at(0, bytes.size(), bytes.data())) return std::nullopt;
  return unicode::valid_utf8(bytes);
}

// Calls `line` with each line of the text until it returns false.
template <class F>
void each_line(std::string_view s, F&& line) {
  std::size_t from = 0;
  while (from <= s.size()) {
    std::size_t nl = s.find('\n', from);
    if (nl == std::string_view::npos) nl = s.size();
    if (!line(s.substr(from, nl - from))) return;
    from = nl + 1;
  }
}

// "a/b/" names the folder "a/b"; without this its last component would be empty.
fs::path without_trailing_separator(fs::path p) {
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

// The git folder that a ".git" file points to (a linked worktree or a
// submodule), followed through "commondir" to the one that holds the config.
std::optional<fs::path> linked_git_folder(const fs::path& repo, const fs::path& dot_git) {
  const auto content = read_text(dot_git);
  if (!content) return std::nullopt;
  std::optional<fs::path> git_dir;
  each_line(*content, [&](std::string_view line) {
    if (!line.starts_with("gitdir:")) return true;
    if (const auto rest = platform::path_from_text(text::trim(line.substr(7))))
      git_dir = platform::is_absolute(*rest) ? *rest : repo / *rest;
    return false;
  });
  if (!git_dir) return std::nullopt;
  if (const auto common = read_text(*git_dir / "commondir")) {
    if (const auto rel = platform::path_from_text(text::trim(*common))) git_dir = *git_dir / *rel;
  }
  return git_dir;
}

}  // namespace

std::optional<std::string> config_remote_url(std::string_view config) {
  std::vector<std::pair<std::string, std::string>> remotes;  // name, first URL; in file order
  std::optional<std::string> current;
  each_line(config, [&](std::string_view raw) {
    const std::string_view line = text::trim(raw);
    if (line.empty()) return true;
    if (line.starts_with("[")) {
      current.reset();
      if (line.size() >= 11 && line.starts_with("[remote \"") && line.ends_with("\"]"))
        current = std::string(line.substr(9, line.size() - 11));
      return true;
    }
    if (!current || !line.starts_with("url")) return true;
    const std::string_view rest = text::trim(line.substr(3));
    if (!rest.starts_with("=")) return true;
    for (const auto& r : remotes) {
      if (r.first == *current) return true;
    }
    remotes.emplace_back(*current, std::string(text::trim(rest.substr(1))));
    return true;
  });
  if (remotes.empty()) return std::nullopt;
  for (const auto& r : remotes) {
    if (r.first == "origin") return r.second;
  }
  return remotes.front().second;
}

GitInfo git_info(std::string_view cwd, const fs::path& home, std::int64_t now) {
  GitInfo info;
  info.at = now;
  const auto folder = platform::path_from_text(cwd);
  if (!folder) return info;
  if (!platform::is_absolute(*folder)) {
    info.repo = file_name_text(without_trailing_separator(*folder));
    return info;
  }
  // "." and ".." are resolved first: walking up through "home/./sub" must
  // still stop at home instead of searching it as "home/.".
  const fs::path f = without_trailing_separator(platform::lexically_normal(*folder));
  info.repo = file_name_text(f);
  const fs::path stop = without_trailing_separator(platform::lexically_normal(home));
  std::error_code ec;
  for (fs::path d = f; !platform::same_folder(d, stop) && d.has_relative_path(); d = d.parent_path()) {
    const fs::path dot_git = d / ".git";
    if (!fs::exists(dot_git, ec)) continue;
    info.repo = file_name_text(d);
    info.root = platform::path_text(d);
    std::optional<fs::path> config;
    if (fs::is_directory(dot_git, ec)) {
      config = dot_git / "config";
    } else if (const auto git_dir = linked_git_folder(d, dot_git)) {
      config = *git_dir / "config";
    }
    if (config) {
      if (const auto content = read_text(*config)) {
        if (const auto url = config_remote_url(*content)) info.remote = normalize_remote(*url);
      }
    }
    return info;
  }
  return info;
}

}  // namespace agents
