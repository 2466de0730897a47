#include "observe/rules.hpp"

#include <algorithm>

#include "text/text.hpp"
#include "text/unicode.hpp"

namespace observe {
namespace {

constexpr std::string_view kExeSuffix = ".exe";

// The first `count` pieces of `s` split at runs of white space.
std::vector<std::string_view> leading_words(std::string_view s, std::size_t count) {
  std::vector<std::string_view> words;
  std::size_t pos = 0, word_start = std::string_view::npos;
  while (pos < s.size() && words.size() < count) {
    const std::size_t at = pos;
    const bool space = unicode::is_white_space(unicode::next_char(s, pos));
    if (space && word_start != std::string_view::npos) {
      words.push_back(s.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos && words.size() < count) words.push_back(s.substr(word_start));
  return words;
}

bool all_ascii_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ExecutableNames name_executable(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  const std::string_view file = cut == std::string_view::npos ? path : path.substr(cut + 1);
  ExecutableNames names{unicode::to_lower(file), {}};
  std::string_view app = names.exe;
  while (app.ends_with(kExeSuffix)) app.remove_suffix(kExeSuffix.size());
  names.app = std::string(app);
  return names;
}

void apply_executable(Observation& obs, std::string_view image_path) {
  auto [exe, app] = name_executable(image_path);
  obs.exe = std::move(exe);
  obs.app = std::move(app);
  if (catalog::is_supported_browser(*obs.exe)) {
    obs.browser = BrowserAccess::granted;
    obs.page_title = obs.title ? clean_browser_title(*obs.title) : std::nullopt;
  } else {
    obs.browser.reset();
    obs.page_title.reset();
    obs.url.reset();
  }
}

std::optional<std::string> clean_browser_title(std::string_view title) {
  std::string_view t = text::trim(title);
  for (std::string_view suffix : BROWSER_TITLE_SUFFIXES) {
    if (t.ends_with(suffix)) {
      t.remove_suffix(suffix.size());
      break;
    }
  }
  // A tab group shows as "First tab and 3 more pages".
  constexpr std::string_view kAnd = " and ";
  if (const std::size_t i = t.rfind(kAnd); i != std::string_view::npos) {
    const auto words = leading_words(t.substr(i + kAnd.size()), 3);
    if (words.size() == 3 && all_ascii_digits(words[0]) && words[1] == "more" && words[2].size() >= 4 &&
        words[2].starts_with("page")) {
      t = t.substr(0, i);
    }
  }
  t = text::trim(t);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::string packaged_entry_name(std::string_view child_name) {
  if (child_name.starts_with("MSTeams")) return "ms-teams.exe";
  return std::string(child_name);
}

void MicUse::note_in_use(std::string_view entry_name) {
  in_use = true;
  const std::size_t hash = entry_name.rfind('#');
  const std::string name = unicode::to_lower(hash == std::string_view::npos ? entry_name : entry_name.substr(hash + 1));
  if (std::find(MIC_MEETING_APPS.begin(), MIC_MEETING_APPS.end(), name) != MIC_MEETING_APPS.end()) {
    apps.push_back(name);
  }
}

std::vector<std::string> MicUse::sorted_apps() const {
  std::vector<std::string> out = apps;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

double idle_seconds(std::uint32_t now_tick, std::uint32_t last_input_tick) {
  const std::uint32_t elapsed = now_tick - last_input_tick;  // modulo 2^32
  return static_cast<double>(elapsed) / 1000.0;
}

}  // namespace observe
