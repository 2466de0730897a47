// The store's Windows layer: data files written, replaced and pruned through
// their wide-character paths, and local days by each year's own time-zone
// rules. CTest runs this with TZ=America/New_York, which Wine turns into the
// system zone "Eastern Standard Time"; its rules changed in 2007.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/long_path.hpp"
#include "engine/core/store_files.hpp"
#include "junction.hpp"
#include "store/days.hpp"
#include "store/files.hpp"
#include "store/platform.hpp"
#include "store/platform_windows.hpp"
#include "store/unreadable.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kHourMs = 3'600'000;

// A fresh folder whose name needs UTF-16, removed when the test ends.
class WideTempDir {
 public:
  WideTempDir() {
    const std::wstring name = L"vemlo-\u00e9t\u00e9-\u65e5\u672c-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64());
    path_ = fs::temp_directory_path() / name;
    fs::create_directories(path_);
  }
  ~WideTempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  WideTempDir(const WideTempDir&) = delete;
  WideTempDir& operator=(const WideTempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The bytes on disk, read by the library rather than by the layer under test.
std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Unix ms of a UTC date and time.
std::int64_t utc_ms(int y, int mo, int d, int h = 0, int mi = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  const std::uint64_t ticks = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10'000) - 11'644'473'600'000;
}

TEST(StoreFiles, WrittenAndReplacedThroughWidePaths) {
  WideTempDir dir;
  const auto folders = store::prepare_folders(dir.path() / L"\u00c4pp");
  ASSERT_TRUE(fs::is_directory(folders.history_dir));
  const fs::path target = folders.data_dir / L"state.json";

  store::write_json_file(target, "{\"a\":\"\xc3\xa9\"}");
  EXPECT_EQ(bytes_of(target), "{\"a\":\"\xc3\xa9\"}");
  // The second write replaces the first whole and leaves no temporary file.
  store::write_json_file(target, "[1]");
  EXPECT_EQ(bytes_of(target), "[1]");
  EXPECT_FALSE(fs::exists(folders.data_dir / L"state.json.tmp"));
  EXPECT_EQ(store::read_file(target), "[1]");

  // A large text goes out whole.
  const std::string big(3 * 1024 * 1024 + 7, 'x');
  store::write_json_file(target, big);
  EXPECT_EQ(store::read_file(target), big);
  EXPECT_FALSE(store::read_file(folders.data_dir / L"missing.json"));
}

TEST(StoreFiles, AFailedWriteLeavesTheTargetAsItWas) {
  WideTempDir dir;
  const fs::path target = dir.path() / L"outbox.json";
  store::write_json_file(target, "[\"old\"]");
  fs::create_directory(dir.path() / L"outbox.json.tmp");  // the temporary file cannot be created
  EXPECT_FALSE(store::write_json_file(target, "[\"new\"]"));
  EXPECT_EQ(bytes_of(target), "[\"old\"]");
  EXPECT_TRUE(fs::is_directory(dir.path() / L"outbox.json.tmp"));  // not the write's to remove

  // The target is a folder: the rename fails and the written temporary file goes.
  const fs::path blocked = dir.path() / L"state.json";
  fs::create_directory(blocked);
  EXPECT_FALSE(store::write_json_file(blocked, "{}"));
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_FALSE(fs::exists(dir.path() / L"state.json.tmp"));

  // A temporary file left behind is overwritten by the next write.
  fs::remove(dir.path() / L"outbox.json.tmp");
  std::ofstream(dir.path() / L"outbox.json.tmp") << "partial";
  store::write_json_file(target, "[\"new\"]");
  EXPECT_EQ(bytes_of(target), "[\"new\"]");
  EXPECT_FALSE(fs::exists(dir.path() / L"outbox.json.tmp"));
}

// Another program (an antivirus, an indexer) holding the target open, the way
// each of them opens it: without sharing deletion the replace is refused.
class HeldTarget : public ::testing::TestWithParam<DWORD> {
 protected:
  // The target with its old text, opened by "another program".
  HANDLE hold() {
    store::write_json_file(target, "[\"old\"]");
    return CreateFileW(target.c_str(), GENERIC_READ, GetParam(), nullptr, OPEN_EXISTING, 0, nullptr);
  }
  WideTempDir dir;
  const fs::path target = dir.path() / L"state.json";
};

TEST_P(HeldTarget, TheReplaceWaitsBrieflyForAFileHeldOpen) {
  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    Sleep(40);
    CloseHandle(held);
  });
  store::write_json_file(target, "[\"new\"]");
  release.join();
  EXPECT_EQ(bytes_of(target), "[\"new\"]");
}

TEST_P(HeldTarget, AFileHeldForLongKeepsItsOldTextAndTheLaterWriteLands) {
  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::ofstream(dir.path() / L"state.json.tmp") << "[\"new\"]";
  EXPECT_FALSE(store::platform::replace_file(dir.path() / L"state.json.tmp", target));
  CloseHandle(held);
  EXPECT_EQ(bytes_of(target), "[\"old\"]");
  store::write_json_file(target, "[\"later\"]");
  EXPECT_EQ(bytes_of(target), "[\"later\"]");
}

INSTANTIATE_TEST_SUITE_P(Sharing, HeldTarget,
                         ::testing::Values(DWORD{0}, DWORD{FILE_SHARE_READ},
                                           DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}));

TEST(StoreFiles, AReadOnlyTargetIsReplaced) {
  WideTempDir dir;
  const fs::path target = dir.path() / L"state.json";
  store::write_json_file(target, "[\"old\"]");
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  store::write_json_file(target, "[\"new\"]");
  EXPECT_EQ(bytes_of(target), "[\"new\"]");
}

TEST(LongPaths, AbsolutePathsTakeTheExtendedForm) {
  struct Case {
    const wchar_t* path;
    const wchar_t* extended;
  };
  const Case cases[] = {
      {L"C:\\Users\\a\\data", L"\\\\?\\C:\\Users\\a\\data"},
      {L"c:/Users/a/./b/../data", L"\\\\?\\c:\\Users\\a\\data"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"\\\\server\\share\\x\\..\\y", L"\\\\?\\UNC\\server\\share\\y"},
      {L"//server/share/y", L"\\\\?\\UNC\\server\\share\\y"},
      {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
      // Already the system's own forms, or not absolute: left as they are.
      {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
      {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
      {L"relative\\file", L"relative\\file"},
      {L"C:drive-relative", L"C:drive-relative"},
      {L"\\\\server", L"\\\\server"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::extended_length_path(c.path), std::wstring(c.extended)) << fs::path(c.path).string();
  }
}

TEST(StoreFiles, ADataFolderBeyondTheOldPathLimitWorks) {
  WideTempDir dir;
  // Each level made through its extended form: the library's own calls stop
  // at the old limit where the machine's policy keeps it.
  fs::path deep = dir.path();
  while (deep.native().size() < 300) {
    deep /= std::wstring(60, L'd');
    ASSERT_TRUE(CreateDirectoryW(common::extended_length_path(deep).c_str(), nullptr));
  }
  const fs::path target = deep / L"state.json";
  store::write_json_file(target, "[300]");
  EXPECT_EQ(store::read_file(target), "[300]");
  store::write_json_file(target, "[301]");
  EXPECT_EQ(store::read_file(target), "[301]");
}

// The test's own look at paths beyond the old limit: through their extended form.
bool exists_at(const fs::path& p) {
  return GetFileAttributesW(common::extended_length_path(p).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool folder_at(const fs::path& p) {
  const DWORD attributes = GetFileAttributesW(common::extended_length_path(p).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The regular files in a folder as the store lists them, in name order.
std::vector<std::string> files_in(const fs::path& folder) {
  auto names = store::platform::regular_files_in(folder);
  std::sort(names.begin(), names.end());
  return names;
}

void put(const fs::path& p, const std::string& text) {
  const HANDLE h = CreateFileW(common::extended_length_path(p).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << p.string();
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr));
  CloseHandle(h);
}

// Deletes a folder and everything in it through the extended form.
void remove_tree(const fs::path& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW((common::extended_length_path(folder) + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(folder / name);
      else
        DeleteFileW(common::extended_length_path(folder / name).c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  RemoveDirectoryW(common::extended_length_path(folder).c_str());
}

TEST(StoreFiles, EveryFileOperationWorksBeyondTheOldPathLimit) {
  WideTempDir dir;
  fs::path app = dir.path();
  while (app.native().size() < 300) app /= std::wstring(60, L'a');
  // Wine keeps no old limit; a name ending in a space, which only the
  // extended form reaches there, shows a call made without it all the same.
  app /= L"app ";
  const auto folders = store::prepare_folders(app);  // every level made by the store itself
  ASSERT_TRUE(folder_at(folders.history_dir));
  const fs::path state = folders.data_dir / L"state.json";

  // A write whose target is a folder removes its temporary file again.
  ASSERT_TRUE(CreateDirectoryW(common::extended_length_path(folders.data_dir / L"outbox.json").c_str(), nullptr));
  EXPECT_FALSE(store::write_json_file(folders.data_dir / L"outbox.json", "[]"));
  EXPECT_FALSE(exists_at(folders.data_dir / L"outbox.json.tmp"));

  // A state that cannot be read is kept, three copies at most.
  const std::int64_t t = utc_ms(2026, 12, 17, 15, 30);
  for (int i = 0; i < 4; ++i) {
    put(state, "{\"broken\":" + std::to_string(i));
    EXPECT_EQ(store::load_state(folders.data_dir, t + i * 60'000), State{});
  }
  EXPECT_FALSE(exists_at(folders.data_dir / L"state.json.unreadable-20261217T153000Z"));
  for (const wchar_t* kept : {L"state.json.unreadable-20261217T153100Z", L"state.json.unreadable-20261217T153200Z",
                              L"state.json.unreadable-20261217T153300Z"})
    EXPECT_TRUE(exists_at(folders.data_dir / kept)) << fs::path(kept).string();
  EXPECT_EQ(store::read_file(folders.data_dir / L"state.json.unreadable-20261217T153300Z"), "{\"broken\":3");

  // Pruning and clearing the history.
  for (const wchar_t* name : {L"2026-03-31.json", L"2026-04-01.json", L"notes.txt"})
    put(folders.history_dir / name, "[]");
  store::prune_history(folders.history_dir, utc_ms(2026, 6, 30, 16));
  EXPECT_FALSE(exists_at(folders.history_dir / L"2026-03-31.json"));
  EXPECT_TRUE(exists_at(folders.history_dir / L"2026-04-01.json"));
  EXPECT_EQ(files_in(folders.history_dir), (std::vector<std::string>{"2026-04-01.json", "notes.txt"}));
  store::platform::remove_regular_files(folders.history_dir,
                                        [](const std::string& name) { return name != "notes.txt"; });
  EXPECT_FALSE(exists_at(folders.history_dir / L"2026-04-01.json"));
  EXPECT_TRUE(exists_at(folders.history_dir / L"notes.txt"));
  EXPECT_TRUE(store::platform::remove_file(folders.history_dir / L"notes.txt"));
  EXPECT_FALSE(exists_at(folders.history_dir / L"notes.txt"));
  remove_tree(app);
}

// Whether a link stands at the path. Wine 8 answers that it made a symbolic
// link and makes none.
bool link_at(const fs::path& p) {
  const DWORD attributes = GetFileAttributesW(p.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(StoreFiles, ASaveNeverWritesThroughALinkAtTheTemporaryName) {
  WideTempDir dir;
  const fs::path victim = dir.path() / L"victim.txt";
  std::ofstream(victim) << "the user's own text";
  const fs::path tmp = dir.path() / L"state.json.tmp";
  CreateSymbolicLinkW(tmp.c_str(), victim.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (!link_at(tmp)) GTEST_SKIP() << "this file system makes no symbolic links";
  EXPECT_TRUE(store::write_json_file(dir.path() / L"state.json", "{}"));
  EXPECT_EQ(bytes_of(victim), "the user's own text");
  EXPECT_EQ(bytes_of(dir.path() / L"state.json"), "{}");
  EXPECT_FALSE(link_at(dir.path() / L"state.json"));
  EXPECT_FALSE(exists_at(tmp));
}

// A link at a stored file's name is not read through: it counts as
// unreadable at once, with nothing kept, and the next save puts the file in
// its place, never into what the link leads to.
TEST(StoreFiles, ALinkAtAStoredFilesNameIsNotReadThrough) {
  WideTempDir dir;
  const fs::path users_file = dir.path() / L"notes.txt";
  put(users_file, "the user's own text");
  const fs::path state = dir.path() / L"state.json";
  CreateSymbolicLinkW(state.c_str(), users_file.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (!link_at(state)) GTEST_SKIP() << "this file system makes no symbolic links";
  EXPECT_FALSE(store::read_file(state));
  EXPECT_EQ(store::load_state(dir.path(), utc_ms(2026, 12, 17, 15, 30)), State{});
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"notes.txt"});

  EXPECT_TRUE(store::write_json_file(state, "{}"));
  EXPECT_FALSE(link_at(state));
  EXPECT_EQ(bytes_of(state), "{}");
  EXPECT_EQ(bytes_of(users_file), "the user's own text");
}

// Windows refuses to delete or replace a read-only file, where Linux lets the
// folder's owner do both; a file of the program's that the user marked
// read-only goes all the same, on both alike.
TEST(StoreFiles, TheProgramsOwnReadOnlyFilesAreDeletedAndReplaced) {
  WideTempDir dir;
  const auto folders = store::prepare_folders(dir.path() / L"app");
  const fs::path& history = folders.history_dir;
  const auto read_only = [](const fs::path& p) {
    return SetFileAttributesW(common::extended_length_path(p).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
  };
  struct Case {
    const char* what;
    fs::path file;
    std::function<void()> act;
    bool stays;  // written anew where it stood
  };
  const Case cases[] = {
      {"a day file cleared", history / L"2026-06-30.json",
       [&] {
         engine::Engine e;
         e.history_dir = history;
         store::clear_history(e);
       },
       false},
      {"an old day file pruned", history / L"2026-03-31.json",
       [&] { store::prune_history(history, utc_ms(2026, 6, 30, 16)); }, false},
      {"the oldest copy kept of an unreadable day", history / L"2026-06-29.json.unreadable-20260629T160000Z",
       [&] {
         for (int i = 1; i <= 3; ++i)
           store::keep_unreadable(history / L"2026-06-29.json", "[" + std::to_string(i), utc_ms(2026, 6, 29, 16, i));
       },
       false},
      {"a temporary file left by a crash", folders.data_dir / L"outbox.json.tmp",
       [&] { EXPECT_TRUE(store::write_json_file(folders.data_dir / L"outbox.json", "[]")); }, false},
      {"a file replaced by a save", folders.data_dir / L"state.json",
       [&] { EXPECT_TRUE(store::write_json_file(folders.data_dir / L"state.json", "{}")); }, true},
  };
  for (const auto& c : cases) {
    put(c.file, "[0");
    ASSERT_TRUE(read_only(c.file)) << c.what;
    c.act();
    if (c.stays)
      EXPECT_EQ(store::read_file(c.file), "{}") << c.what;
    else
      EXPECT_FALSE(exists_at(c.file)) << c.what;
  }
  // A file not the program's stays as the user marked it.
  const fs::path notes = history / L"notes.txt";
  put(notes, "notes");
  ASSERT_TRUE(read_only(notes));
  engine::Engine e;
  e.history_dir = history;
  store::clear_history(e);
  EXPECT_TRUE(GetFileAttributesW(notes.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(notes.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A link to a folder: a junction, or where the file system makes none (as
// under Wine) a symbolic link.
bool link_folder(const fs::path& link, const fs::path& target) {
  if (cross_test::make_junction(link, target)) return true;
  RemoveDirectoryW(link.c_str());  // the folder the junction was to be made of
  CreateSymbolicLinkW(link.c_str(), target.c_str(),
                      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  return link_at(link);
}

// A history folder that is a link: the place the user chose for the history.
// The program's files are listed, pruned, kept and cleared where it leads;
// the link stays, and so do the user's own files and links there.
TEST(StoreFiles, ALinkedHistoryFolderIsUsedWhereItLeads) {
  WideTempDir dir;
  const fs::path elsewhere = dir.path() / L"other disk";
  const fs::path kept_apart = dir.path() / L"kept apart";
  for (const auto& folder : {elsewhere, kept_apart}) fs::create_directory(folder);
  put(kept_apart / L"2020-01-01.json", "[]");
  for (const wchar_t* name :
       {L"2020-01-01.json", L"2020-01-01.json.tmp", L"2026-06-30.json", L".bashrc", L"1999-taxes.pdf"})
    put(elsewhere / name, "[]");
  const auto folders = store::prepare_folders(dir.path() / L"app");
  ASSERT_TRUE(RemoveDirectoryW(folders.history_dir.c_str()));
  const fs::path history = folders.history_dir;
  if (!link_folder(history, elsewhere)) GTEST_SKIP() << "this file system makes no links to folders";
  // A link in it, named like an old day.
  ASSERT_TRUE(link_folder(elsewhere / L"2020-01-02.json", kept_apart));

  EXPECT_EQ(files_in(history), (std::vector<std::string>{".bashrc", "1999-taxes.pdf", "2020-01-01.json",
                                                         "2020-01-01.json.tmp", "2026-06-30.json"}));
  store::prune_history(history, utc_ms(2026, 6, 30, 16));
  EXPECT_EQ(files_in(elsewhere), (std::vector<std::string>{".bashrc", "1999-taxes.pdf", "2026-06-30.json"}));
  EXPECT_TRUE(link_at(elsewhere / L"2020-01-02.json"));

  // A day that stays unreadable: a few copies at most, where the link leads.
  const fs::path day = store::day_file(history, "2026-06-30");
  for (int i = 0; i < 5; ++i) store::keep_unreadable(day, "[" + std::to_string(i), utc_ms(2026, 6, 30, 16, i));
  EXPECT_EQ(files_in(elsewhere),
            (std::vector<std::string>{
                ".bashrc", "1999-taxes.pdf", "2026-06-30.json", "2026-06-30.json.unreadable-20260630T160200Z",
                "2026-06-30.json.unreadable-20260630T160300Z", "2026-06-30.json.unreadable-20260630T160400Z"}));

  // Clearing the history takes the program's files there, and the link stays.
  engine::Engine e;
  e.history_dir = history;
  store::clear_history(e);
  EXPECT_EQ(files_in(elsewhere), (std::vector<std::string>{".bashrc", "1999-taxes.pdf"}));
  EXPECT_TRUE(link_at(history));
  EXPECT_TRUE(link_at(elsewhere / L"2020-01-02.json"));
  EXPECT_EQ(files_in(kept_apart), std::vector<std::string>{"2020-01-01.json"});
  EXPECT_TRUE(store::write_json_file(store::day_file(history, "2026-07-01"), "[]"));
  EXPECT_EQ(bytes_of(elsewhere / L"2026-07-01.json"), "[]");

  RemoveDirectoryW((elsewhere / L"2020-01-02.json").c_str());
  RemoveDirectoryW(history.c_str());
}

// What is no file on a disk reads as absent at once: a folder, a device, a
// pipe (which holds its reader until the other end writes).
TEST(StoreFiles, WhatIsNoFileOnADiskReadsAsAbsentWithoutWaiting) {
  using namespace std::chrono_literals;
  WideTempDir dir;
  const fs::path folder = dir.path() / L"state.json";
  fs::create_directory(folder);
  const std::wstring pipe_name = L"\\\\.\\pipe\\vemlo-store-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe_server =
      CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe_server, INVALID_HANDLE_VALUE);
  for (const fs::path& path : {folder, fs::path(L"NUL"), fs::path(pipe_name)}) {
    auto read = std::async(std::launch::async, [&path] { return store::read_file(path); });
    if (read.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << "the read waits: " << path.string();
      CloseHandle(std::exchange(pipe_server, INVALID_HANDLE_VALUE));  // lets it go
    }
    EXPECT_FALSE(read.get()) << path.string();
  }
  if (pipe_server != INVALID_HANDLE_VALUE) CloseHandle(pipe_server);

  // Nothing to keep of the folder, and it stays: a save fails until it is gone.
  EXPECT_EQ(store::load_state(dir.path(), utc_ms(2026, 12, 17, 15, 30)), State{});
  EXPECT_FALSE(store::write_json_file(folder, "{}"));
  EXPECT_TRUE(folder_at(folder));
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(StoreFiles, PruningComparesNamesAsText) {
  WideTempDir dir;
  const fs::path history = dir.path();
  for (const wchar_t* name : {L"2026-03-31.json", L"2026-03-31.json.tmp", L"2026-04-01.json", L".json", L"notes.txt",
                              L"\u00e9t\u00e9.json", L"\u65e5\u672c.json"})
    std::ofstream(history / name) << "[]";
  fs::create_directory(history / L"2020-01-01.json");      // a folder with an old name stays
  store::prune_history(history, utc_ms(2026, 6, 30, 16));  // noon in New York

  std::set<std::wstring> left;
  for (const auto& entry : fs::directory_iterator(history)) left.insert(entry.path().filename().native());
  EXPECT_EQ(left, (std::set<std::wstring>{L"2026-04-01.json", L".json", L"notes.txt", L"\u00e9t\u00e9.json",
                                          L"\u65e5\u672c.json", L"2020-01-01.json"}));
  EXPECT_EQ(store::platform::name_text(L"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(store::platform::name_text(std::wstring(L"a") + wchar_t(0xd800)), "a\xef\xbf\xbd");
}

TEST(StoreDays, TheZoneIsNewYork) {
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  GetDynamicTimeZoneInformation(&zone);
  ASSERT_EQ(std::wstring(zone.TimeZoneKeyName), L"Eastern Standard Time") << "run with TZ=America/New_York";
}

TEST(StoreDays, EachYearKeepsItsOwnRules) {
  // Until 2006 daylight time ran from the first Sunday of April to the last
  // Sunday of October; from 2007 from the second Sunday of March to the first
  // Sunday of November.
  struct Case {
    const char* day;
    std::int64_t hours;
  } cases[] = {
      {"2006-03-12", 24}, {"2006-04-02", 23}, {"2006-10-29", 25}, {"2006-11-05", 24},
      {"2007-03-11", 23}, {"2007-04-01", 24}, {"2007-10-28", 24}, {"2007-11-04", 25},
      {"2026-03-08", 23}, {"2026-11-01", 25}, {"2026-06-15", 24},
  };
  for (const auto& c : cases) {
    const auto w = store::day_window(c.day);
    ASSERT_TRUE(w) << c.day;
    EXPECT_EQ(w->end - w->start, c.hours * kHourMs) << c.day;
  }
  // The change itself starts the day after it at local midnight.
  const auto april = store::day_window("2006-04-02");
  EXPECT_EQ(april->start, utc_ms(2006, 4, 2, 5));
  EXPECT_EQ(april->end, utc_ms(2006, 4, 3, 4));
}

TEST(StoreDays, KeysFollowTheRulesOfTheInstantsYear) {
  struct Case {
    std::int64_t instant;
    const char* key;
  } cases[] = {
      // 2006-03-20 04:30 UTC: standard time under that year's rules (23:30
      // the day before); this year's rules would say 00:30 daylight time.
      {utc_ms(2006, 3, 20, 4, 30), "2006-03-19"}, {utc_ms(2007, 3, 20, 3, 30), "2007-03-19"},
      {utc_ms(2007, 3, 20, 4, 30), "2007-03-20"}, {utc_ms(2026, 7, 1, 3, 59), "2026-06-30"},
      {utc_ms(2026, 7, 1, 4, 0), "2026-07-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(store::day_key(c.instant), c.key) << c.key;
  // One millisecond apart around midnight: consecutive days.
  EXPECT_EQ(store::day_key(utc_ms(2026, 1, 15, 5) - 1), "2026-01-14");
  EXPECT_EQ(store::day_key(utc_ms(2026, 1, 15, 5)), "2026-01-15");
}

// With automatic daylight saving off, the clock stays on standard time.
TEST(StoreDays, DaylightSavingOffKeepsStandardTimeAllYear) {
  TIME_ZONE_INFORMATION rules{};
  rules.Bias = 300;
  rules.StandardDate = SYSTEMTIME{0, 11, 0, 1, 2, 0, 0, 0};
  rules.DaylightDate = SYSTEMTIME{0, 3, 0, 2, 2, 0, 0, 0};
  rules.DaylightBias = -60;
  const SYSTEMTIME july_noon_utc{2025, 7, 0, 1, 12, 0, 0, 0};
  struct Case {
    bool disabled;
    WORD local_hour;
  };
  for (const Case c : {Case{false, 8}, Case{true, 7}}) {
    const TIME_ZONE_INFORMATION followed = store::platform::follow_daylight_choice(rules, c.disabled);
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&followed, &july_noon_utc, &local));
    EXPECT_EQ(local.wHour, c.local_hour) << "daylight saving disabled: " << c.disabled;
  }
}

TEST(StoreDays, InstantsTheSystemHasNoDateForGiveNoKey) {
  EXPECT_EQ(store::day_key(utc_ms(1601, 1, 2)), "1601-01-01");
  EXPECT_EQ(store::day_key(-11'644'473'600'001), "");  // before 1601
  EXPECT_EQ(store::day_key(std::numeric_limits<std::int64_t>::max()), "");
  EXPECT_FALSE(store::day_window("1600-12-31"));
}

}  // namespace
