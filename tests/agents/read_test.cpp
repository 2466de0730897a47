// Reading other programs' files: metadata, head and tail lines, lossy text.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agents/agents.hpp"
#include "tree.hpp"

namespace {

using namespace agents_test;

// Line i of a test log: its number in six digits padded with dots to 99
// bytes, so that with its newline it takes exactly 100.
std::string numbered(int i) {
  std::string n = std::to_string(i);
  return std::string(6 - n.size(), '0') + n + std::string(93, '.');
}

std::string numbered_lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += numbered(i) + "\n";
  return out;
}

std::vector<std::string> numbers(int from, int to) {  // [from, to)
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(numbered(i));
  return out;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct HeadTailCase {
  const char* name;
  int line_count;                     // 100-byte lines in the file
  std::vector<std::string> expected;  // a file ending in "\n" ends with an empty piece
};

TEST(ReadHeadTail, CutLinesAtTheEdgesAreDropped) {
  const HeadTailCase cases[] = {
      {"small file: every line", 3, concat(numbers(0, 3), {""})},
      // 65536 bytes cut line 655 (bytes 65500..65600); the tail starts at
      // 1000000 - 262144 = 737856, inside line 7378.
      {"1,000,000 bytes: head and tail", 10'000, concat(concat(numbers(0, 655), numbers(7379, 10'000)), {""})},
      // The tail starts at the 65536 mark itself: line 655 is read by neither part.
      {"100,000 bytes: the line over the mark is lost", 1000,
       concat(concat(numbers(0, 655), numbers(656, 1000)), {""})},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const auto path = dir.path() / "log.jsonl";
    write_file(path, numbered_lines(c.line_count));
    const auto size = static_cast<std::uint64_t>(c.line_count) * 100;
    EXPECT_EQ(agents::read_head_tail(path, size), c.expected) << c.name;
  }
}

TEST(ReadHeadTail, ExactlyTheHeadSizeKeepsTheLastPiece) {
  TempDir dir;
  const auto path = dir.path() / "log.jsonl";
  std::string content(65'535, 'x');
  content += 'y';  // no newline at all: one piece that is the whole file
  write_file(path, content);
  const auto lines = agents::read_head_tail(path, content.size());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], content);
}

TEST(ReadHeadTail, FileChangedSinceItsSizeWasTaken) {
  TempDir dir;
  const auto path = dir.path() / "log.jsonl";
  write_file(path, "{\"a\":1}\n{\"b\":2}\n{\"c\":3");
  // It grew after the size was taken: only the bytes that size covers are read.
  EXPECT_EQ(agents::read_head_tail(path, 9), (std::vector<std::string>{"{\"a\":1}", "{"}));
  // It shrank (truncated): the read comes up short and gives nothing.
  EXPECT_TRUE(agents::read_head_tail(path, 5000).empty());
  EXPECT_TRUE(agents::read_head_tail(path, 400'000).empty());
}

TEST(ReadHeadTail, InvalidUtf8IsReplaced) {
  TempDir dir;
  const auto path = dir.path() / "log.jsonl";
  write_file(path, "ok\n\xff\xfe\n\xe2\x82\n");
  EXPECT_EQ(agents::read_head_tail(path, 9),
            (std::vector<std::string>{"ok", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD", ""}));
}

#ifndef _WIN32  // a link to a file needs a privilege on Windows
// An agent's log may lawfully be a link, where a stored file of the program's
// may not.
TEST(ReadHeadTail, ALinkAtTheLogsNameIsFollowed) {
  TempDir dir;
  write_file(dir.path() / "elsewhere.jsonl", "{\"a\":1}\n");
  fs::create_symlink(dir.path() / "elsewhere.jsonl", dir.path() / "log.jsonl");
  EXPECT_EQ(agents::read_head_tail(dir.path() / "log.jsonl", 8), (std::vector<std::string>{"{\"a\":1}", ""}));
}
#endif

TEST(ReadHeadTail, WhatIsNoRegularFileGivesNothingAtOnce) {
  TempDir dir;
#ifndef _WIN32  // fifos are POSIX files
  const auto fifo = dir.path() / "fifo.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a fifo for reading would wait for a writer; it must not.
  EXPECT_TRUE(agents::read_head_tail(fifo, 100).empty());
  EXPECT_FALSE(agents::modified_ms(fifo));
#endif
  fs::create_directory(dir.path() / "folder.jsonl");
  EXPECT_TRUE(agents::read_head_tail(dir.path() / "folder.jsonl", 100).empty());
  EXPECT_TRUE(agents::read_head_tail(dir.path() / "missing.jsonl", 100).empty());
}

TEST(ModifiedMs, Table) {
  TempDir dir;
  const auto file = dir.path() / "file";
  write_file(file, "12345", 1'700'000'000'123);
  const auto link = dir.path() / "link";
  fs::create_symlink(file, link);
  set_mtime(link, 1'600'000'000'000);  // the link's own time is not the one used
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  write_file(dir.path() / "old", "x", -5'000);
  write_file(dir.path() / "epoch", "x", 0);

  struct Case {
    const char* name;
    std::optional<agents::FileStamp> expected;
  };
  const Case cases[] = {
      {"file", agents::FileStamp{1'700'000'000'123, 5}},
      {"link", agents::FileStamp{1'700'000'000'123, 5}},
      {"dangling", std::nullopt},
      {"old", std::nullopt},
      {"epoch", agents::FileStamp{0, 1}},
      {"missing", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(agents::modified_ms(dir.path() / c.name), c.expected) << c.name;
  }
}

TEST(FileNameText, Table) {
  EXPECT_EQ(agents::file_name_text("/a/b/proj"), "proj");
  EXPECT_EQ(agents::file_name_text("proj"), "proj");
  EXPECT_EQ(agents::file_name_text("/"), std::nullopt);
  EXPECT_EQ(agents::file_name_text(""), std::nullopt);
  EXPECT_EQ(agents::file_name_text("/a/b\xFFz"), "b\xEF\xBF\xBDz");
}

}  // namespace
