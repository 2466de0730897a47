// The coding-agent scanner's view of Windows paths and files.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "agents/platform.hpp"
#include "common/long_path.hpp"
#include "common/reparse.hpp"
#include "junction.hpp"

namespace {

namespace platform = agents::platform;

TEST(AgentsPaths, AbsoluteMeansADriveAndItsRootOrAUncPath) {
  struct Case {
    const wchar_t* path;
    bool absolute;
  };
  const Case cases[] = {
      {L"C:\\Users\\bob", true},
      {L"c:/Users/bob", true},
      {L"\\\\server\\share\\bob", true},  // a redirected profile
      {L"//server/share/bob", true},
      {L"\\\\?\\C:\\Users\\bob", true},
      {L"C:Users\\bob", false},  // relative to the drive's current folder
      {L"\\Users\\bob", false},  // relative to the current drive
      {L"Users\\bob", false},
      {L"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::is_absolute(c.path), c.absolute) << testing::PrintToString(std::wstring(c.path));
}

TEST(AgentsPaths, OneFolderWrittenTwoWaysIsTheSameFolder) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  const Case cases[] = {
      {L"C:\\Users\\bob", L"c:\\users\\BOB", true},  // editors often report a lower-case drive
      {L"C:/Users/bob", L"C:\\Users\\bob", true},    {L"\\\\server\\share\\bob", L"\\\\SERVER\\share\\bob", true},
      {L"C:\\Users\\bob", L"C:\\Users\\bo", false},  {L"C:\\Users\\bob", L"C:\\Users\\bob\\proj", false},
      {L"C:\\Users\\bob", L"D:\\Users\\bob", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::same_folder(c.a, c.b), c.same) << testing::PrintToString(std::wstring(c.a));
}

TEST(AgentsPaths, NormalisingKeepsTheLeadingSeparatorsOfUncPaths) {
  EXPECT_EQ(platform::lexically_normal(L"C:\\Users\\bob\\.\\proj\\..\\x").native(), L"C:\\Users\\bob\\x");
  EXPECT_EQ(platform::lexically_normal(L"\\\\server\\share\\bob").native(), L"\\\\server\\share\\bob");
  EXPECT_EQ(platform::lexically_normal(L"\\\\?\\C:\\x").native(), L"\\\\?\\C:\\x");
}

TEST(AgentsPaths, TextBecomesAPathOnlyWhenTheSystemCanNameIt) {
  EXPECT_EQ(platform::path_from_text("C:\\caf\xc3\xa9")->native(), L"C:\\caf\u00e9");
  EXPECT_EQ(platform::path_from_text("")->native(), L"");
  EXPECT_FALSE(platform::path_from_text("C:\\a\xff"));                    // not UTF-8
  EXPECT_FALSE(platform::path_from_text(std::string("C:\\a\0\\b", 6)));   // cut short at the NUL
  EXPECT_EQ(platform::path_text(std::wstring(L"x\xD800y")), "x\uFFFDy");  // a lone surrogate in a name
}

class AgentsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    dir_ = std::filesystem::path(temp) / (L"vemlo-agents-" + std::to_wstring(::GetCurrentProcessId()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(AgentsFiles, AFileIsStampedAndReadWhileItsWriterKeepsItOpen) {
  const auto log = dir_ / L"s\u00e9ance.jsonl";
  const std::string content = "{\"a\":1}\n{\"b\":2}\n";
  // An agent holds its log open for writing the whole time it runs.
  const HANDLE writer =
      ::CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  ASSERT_TRUE(::WriteFile(writer, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr));

  const auto stamp = platform::stat_file(log);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, content.size());
  EXPECT_GT(stamp->modified_ms, 1'600'000'000'000);
  auto file = agents::ReadFile::open(log);
  ASSERT_TRUE(file);
  std::string got(7, '\0');
  EXPECT_TRUE(file->read_at(8, 7, got.data()));
  EXPECT_EQ(got, "{\"b\":2}");
  EXPECT_FALSE(file->read_at(10, 100, got.data()));  // past the end
  ::CloseHandle(writer);

  EXPECT_FALSE(platform::stat_file(dir_));  // a folder is no log
  EXPECT_FALSE(platform::stat_file(dir_ / L"missing.jsonl"));
  EXPECT_TRUE(platform::is_real_directory(dir_));
  EXPECT_FALSE(platform::is_real_directory(log));
}

// A project folder's name carries the agent's whole working path, so it
// passes the old 260-character limit first.
TEST_F(AgentsFiles, AProjectFolderBeyondTheOldPathLimitIsScanned) {
  std::filesystem::path project = dir_ / (L"C--Users-someone-source-" + std::wstring(120, L'p'));
  std::filesystem::path level = project;
  ASSERT_TRUE(::CreateDirectoryW(common::extended_length_path(project).c_str(), nullptr));
  project /= std::wstring(150, L'q');
  ASSERT_TRUE(::CreateDirectoryW(common::extended_length_path(project).c_str(), nullptr));
  const auto log = project / L"session.jsonl";
  ASSERT_GT(log.native().size(), 300u);
  const HANDLE writer = ::CreateFileW(common::extended_length_path(log).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  ASSERT_TRUE(::WriteFile(writer, "{}\n", 3, &wrote, nullptr));
  ::CloseHandle(writer);

  EXPECT_TRUE(platform::is_real_directory(project));
  EXPECT_TRUE(platform::is_real_directory(project / L""));  // written with a closing separator
  const auto stamp = platform::stat_file(log);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 3u);
  auto file = agents::ReadFile::open(log);
  ASSERT_TRUE(file);
  std::string got(2, '\0');
  EXPECT_TRUE(file->read_at(0, 2, got.data()));
  EXPECT_EQ(got, "{}");
  file.reset();
  ::DeleteFileW(common::extended_length_path(log).c_str());
  ::RemoveDirectoryW(common::extended_length_path(project).c_str());
  ::RemoveDirectoryW(common::extended_length_path(level).c_str());
}

TEST_F(AgentsFiles, LinksAndJunctionsToFoldersAreNotRealFolders) {
  const auto target = dir_ / L"target";
  ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
  EXPECT_TRUE(platform::is_real_directory(target));
  bool made_any = false;
  if (cross_test::make_junction(dir_ / L"junction", target)) {
    made_any = true;
    EXPECT_FALSE(platform::is_real_directory(dir_ / L"junction"));
    EXPECT_FALSE(platform::is_real_directory(dir_ / L"junction" / L""));
  }
  if (::CreateSymbolicLinkW((dir_ / L"symlink").c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    made_any = true;
    EXPECT_FALSE(platform::is_real_directory(dir_ / L"symlink"));
  }
  ::RemoveDirectoryW((dir_ / L"junction").c_str());
  ::RemoveDirectoryW((dir_ / L"symlink").c_str());
  if (!made_any) GTEST_SKIP() << "this file system makes neither junctions nor symbolic links to folders";
}

// Cloud-file placeholders and other reparse points are the folder itself;
// only links and junctions lead somewhere else.
TEST(AgentsReparse, OnlySymbolicLinksAndJunctionsAreSkipped) {
  struct Case {
    unsigned long tag;
    bool link;
  };
  const Case cases[] = {
      {IO_REPARSE_TAG_SYMLINK, true},
      {IO_REPARSE_TAG_MOUNT_POINT, true},
      {0x9000001AUL, false},  // a cloud-files placeholder
      {0x9000701AUL, false},  // a cloud-files placeholder of another provider
      {0x80000013UL, false},  // deduplicated
      {0x8000001BUL, false},  // an app execution alias
      {0x80000017UL, false},  // overlay (WOF)
      {0UL, false},
  };
  for (const auto& c : cases) EXPECT_EQ(common::is_link_tag(c.tag), c.link) << std::hex << c.tag;
}

}  // namespace
