#include "store/unreadable.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

#include "store/files.hpp"
#include "store/platform.hpp"

namespace store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMark = ".unreadable-";
// "YYYYMMDDTHHMMSSZ"
constexpr std::size_t kStampLength = 16;
// Copies made within one second take the numbers 2, 3 ... up to this.
constexpr unsigned kMaxNumber = 9;

bool digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool stamp_shape(std::string_view s) {
  return s.size() == kStampLength && digits(s.substr(0, 8)) && s[8] == 'T' && digits(s.substr(9, 6)) && s[15] == 'Z';
}

// The place of a copy among those of its file: its time, then its number
// within that second (1 for the copy without a number).
struct Age {
  std::string stamp;
  unsigned number = 1;
  auto operator<=>(const Age&) const = default;
};

struct Parsed {
  std::string_view file;
  Age age;
};

std::optional<Parsed> parse_copy_name(std::string_view name) {
  const std::size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view rest = name.substr(mark + kMark.size());
  const std::string_view stamp = rest.substr(0, kStampLength);
  if (!stamp_shape(stamp)) return std::nullopt;
  Parsed parsed{name.substr(0, mark), Age{std::string(stamp)}};
  const std::string_view tail = rest.substr(stamp.size());
  if (tail.empty()) return parsed;
  // Only the numbers this program gives: "-2" to "-9".
  if (tail.size() != 2 || tail[0] != '-' || !digits(tail.substr(1))) return std::nullopt;
  parsed.age.number = static_cast<unsigned>(tail[1] - '0');
  if (parsed.age.number < 2) return std::nullopt;
  return parsed;
}

std::string stamp_at(std::int64_t now) {
  using namespace std::chrono;
  const sys_seconds t = floor<seconds>(sys_time<milliseconds>(milliseconds(now)));
  const sys_days day = floor<days>(t);
  const year_month_day date(day);
  const hh_mm_ss time(t - day);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02lld%02lld%02lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return buf;
}

}  // namespace

std::string unreadable_copy_name(std::string_view file_name, std::int64_t now) {
  std::string name(file_name);
  name += kMark;
  name += stamp_at(now);
  return name;
}

std::optional<std::string_view> unreadable_copy_of(std::string_view name) {
  const auto parsed = parse_copy_name(name);
  if (!parsed) return std::nullopt;
  return parsed->file;
}

void keep_unreadable(const fs::path& file, std::string_view bytes, std::int64_t now) {
  if (bytes.empty()) return;  // nothing to keep
  const fs::path folder = file.parent_path();
  const std::string file_name = platform::name_text(file.filename());

  struct Copy {
    Age age;
    std::string name;
  };
  std::vector<Copy> copies;
  for (auto& name : platform::regular_files_in(folder)) {
    const auto parsed = parse_copy_name(name);
    if (parsed && parsed->file == file_name) copies.push_back(Copy{parsed->age, std::move(name)});
  }
  // A day file that stays broken is read again at every start: one copy is enough.
  for (const auto& copy : copies) {
    if (read_file(folder / copy.name) == bytes) return;
  }

  const std::string base = unreadable_copy_name(file_name, now);
  for (unsigned number = 1; number <= kMaxNumber; ++number) {
    const std::string name = number == 1 ? base : base + "-" + std::to_string(number);
    if (std::ranges::any_of(copies, [&](const Copy& c) { return c.name == name; })) continue;
    fs::path path = file;
    path += name.substr(file_name.size());
    if (platform::write_new_file(path, bytes)) {
      if (const auto parsed = parse_copy_name(name)) copies.push_back(Copy{parsed->age, name});
      break;
    }
  }

  if (copies.size() <= kUnreadableCopies) return;
  std::ranges::sort(copies, {}, &Copy::age);
  std::set<std::string> oldest;
  for (std::size_t i = 0; i + kUnreadableCopies < copies.size(); ++i) oldest.insert(copies[i].name);
  platform::remove_regular_files(folder, [&](const std::string& name) { return oldest.contains(name); });
}

}  // namespace store
