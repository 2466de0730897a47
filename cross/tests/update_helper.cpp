// The update road test's hands inside Wine:
//   update_helper data DATA_DIR DAY
//     writes what a user has in the data folder: two sessions queued for
//     upload (outbox.json) and the day file of DAY (history/DAY.json), in the
//     program's own format; exit 0 when written.
//   update_helper button TITLE TEXT
//     finds the visible window titled TITLE and its control showing TEXT, and
//     prints the control's centre in screen coordinates ("X Y"), which are
//     the X display's; exit 1 when there is none.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "store/files.hpp"
#include "store/record_json.hpp"
#include "store/records.hpp"
#include "support/spans.hpp"
#include "win/wide.hpp"

namespace {

using win::widen;

int write_data(const std::filesystem::path& data, std::string_view day) {
  std::filesystem::create_directories(data / "history");
  // 2026-12-01 10:00 UTC; the day file's key is the test's, the spans only
  // need to be well formed.
  constexpr std::int64_t kStart = 1'796'119'200'000;
  std::string outbox;
  json::Writer sessions(outbox);
  store::ser_sessions({support::session("queued-1", kStart, kStart + 600'000),
                       support::session("queued-2", kStart + 1'200'000, kStart + 1'800'000)},
                      sessions);
  std::string spans;
  json::Writer day_writer(spans);
  store::ser_spans({support::span("day-span-1", kStart, kStart + 1'800'000)}, day_writer);
  const bool ok = store::write_json_file(data / "outbox.json", outbox) &&
                  store::write_json_file(data / "history" / (std::string(day) + ".json"), spans);
  return ok ? 0 : 1;
}

struct Search {
  std::wstring text;
  HWND found = nullptr;
};

BOOL CALLBACK match_text(HWND w, LPARAM l) {
  auto& s = *reinterpret_cast<Search*>(l);
  wchar_t buffer[256];
  const int n = GetWindowTextW(w, buffer, 256);
  if (IsWindowVisible(w) && std::wstring_view(buffer, static_cast<std::size_t>(n)) == s.text) {
    s.found = w;
    return FALSE;
  }
  return TRUE;
}

int find_button(std::string_view title, std::string_view text) {
  const HWND dialog = FindWindowW(nullptr, widen(title).c_str());
  if (!dialog || !IsWindowVisible(dialog)) return 1;
  Search search{widen(text), nullptr};
  EnumChildWindows(dialog, match_text, reinterpret_cast<LPARAM>(&search));
  RECT r{};
  if (!search.found || !GetWindowRect(search.found, &r)) return 1;
  std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "data" && argc == 4) return write_data(argv[2], argv[3]);
  if (command == "button" && argc == 4) return find_button(argv[2], argv[3]);
  return 64;
}
