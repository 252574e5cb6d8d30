#include "common/text_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_files.h"

namespace {

/// Everything `path` gives as text, read byte by byte.
std::string read_text(const std::string& path) {
  TextReader reader;
  EXPECT_TRUE(open_text_reader(reader, path.c_str()));
  std::string text;
  for (int c; (c = read_char(reader)) != EOF;) text += static_cast<char>(c);
  EXPECT_TRUE(close_text_reader(reader));
  return text;
}

/// The lines `path` gives, read into a buffer of `size` bytes.
std::vector<std::string> read_lines(const std::string& path, std::size_t size) {
  TextReader reader;
  EXPECT_TRUE(open_text_reader(reader, path.c_str()));
  std::vector<std::string> lines;
  std::string line(size, 'X');
  for (std::size_t n; (n = read_line(reader, line.data(), size)) > 0;) {
    EXPECT_EQ(line[n], '\0');
    lines.emplace_back(line.data(), n);
  }
  EXPECT_TRUE(close_text_reader(reader));
  return lines;
}

std::string write_text_file(const std::string& path, std::string_view text) {
  TextWriter writer;
  EXPECT_TRUE(open_text_writer(writer, path.c_str()));
  write_text(writer, text);
  EXPECT_TRUE(close_text_writer(writer));
  return read_file(path);
}

}  // namespace

TEST(TextReader, DropsCarriageReturnsAndEndsAtControlZ) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb"},
      {"\r\r\rx\r", "x"},
      {"ab\x1a" "cd\r\n", "ab"},
      {"\x1a", ""},
      {std::string("\0\xff\x80 \x1b", 5), std::string("\0\xff\x80 \x1b", 5)},  // ordinary bytes
  };
  TempDir dir;
  for (const auto& c : cases) {
    write_file(dir.file("t"), c.bytes);
    EXPECT_EQ(read_text(dir.file("t")), c.text) << testing::PrintToString(c.bytes);
  }
}

TEST(TextReader, ConvertsAcrossBlockBoundaries) {
  TempDir dir;
  std::string bytes;
  std::string text;
  for (int i = 0; bytes.size() < 3 * TEXT_BUFFER_SIZE; ++i) {
    const std::string line = "frame " + std::to_string(i);
    bytes += line + "\r\n";
    text += line + "\n";
  }
  write_file(dir.file("lines"), bytes);
  EXPECT_EQ(read_text(dir.file("lines")), text);

  // A whole block of CRs yields nothing, and the reader goes on to the next block.
  write_file(dir.file("crs"), std::string(TEXT_BUFFER_SIZE + 7, '\r') + "z\r\n");
  EXPECT_EQ(read_text(dir.file("crs")), "z\n");

  // A 0x1A far into the file ends the text there.
  write_file(dir.file("eof"), std::string(TEXT_BUFFER_SIZE + 5, 'a') + "\x1a" "tail");
  EXPECT_EQ(read_text(dir.file("eof")), std::string(TEXT_BUFFER_SIZE + 5, 'a'));
}

TEST(TextReader, ReadLineSplitsLongLinesAtTheBufferSize) {
  TempDir dir;
  const std::string long_line(300, 'a');
  write_file(dir.file("t"), long_line + "\r\n" + std::string(255, 'b') + "\nc\n\nd");
  const std::vector<std::string> expected = {std::string(255, 'a'), std::string(45, 'a') + "\n",
                                             std::string(255, 'b'), "\n", "c\n", "\n", "d"};
  EXPECT_EQ(read_lines(dir.file("t"), 256), expected);

  // Lines straddling a block boundary come out whole.
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 2 * TEXT_BUFFER_SIZE; ++i) {
    lines.push_back("transform \"Object " + std::to_string(i) + "\" 1 0 0 0 1 0 0 0 1 2 3 4\n");
    bytes += lines.back();
  }
  write_file(dir.file("big"), bytes);
  EXPECT_EQ(read_lines(dir.file("big"), 256), lines);
}

TEST(TextReader, PeekLeavesTheByteAndStaysAtTheEnd) {
  TempDir dir;
  write_file(dir.file("t"), "$#");
  TextReader reader;
  ASSERT_TRUE(open_text_reader(reader, dir.file("t").c_str()));
  EXPECT_EQ(peek_char(reader), '$');
  EXPECT_EQ(read_char(reader), '$');
  EXPECT_EQ(peek_char(reader), '#');
  EXPECT_EQ(read_char(reader), '#');
  EXPECT_EQ(peek_char(reader), EOF);
  EXPECT_EQ(peek_char(reader), EOF);
  EXPECT_EQ(read_char(reader), EOF);
  EXPECT_TRUE(close_text_reader(reader));
}

TEST(TextReader, TellsAReadErrorFromTheEnd) {
  TempDir dir;
  TextReader reader;
  ASSERT_FALSE(open_text_reader(reader, dir.file("missing").c_str()));

#ifdef _WIN32
  // Windows does not open a folder as a file.
  EXPECT_FALSE(open_text_reader(reader, dir.path().c_str()));
#else
  // A folder opens on a POSIX host but cannot be read.
  ASSERT_TRUE(open_text_reader(reader, dir.path().c_str()));
  EXPECT_EQ(read_char(reader), EOF);
  EXPECT_FALSE(close_text_reader(reader));
#endif

  write_file(dir.file("empty"), "");
  ASSERT_TRUE(open_text_reader(reader, dir.file("empty").c_str()));
  EXPECT_EQ(read_char(reader), EOF);
  EXPECT_TRUE(close_text_reader(reader));
}

TEST(TextWriter, WritesEveryLineFeedAsCrLf) {
  TempDir dir;
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\r\n", "a\r\r\n"},  // a CR is an ordinary byte on the way out
      {std::string("\0\xff\x1a", 3), std::string("\0\xff\x1a", 3)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(write_text_file(dir.file("t"), c.text), c.bytes) << testing::PrintToString(c.text);

  std::string text;
  std::string bytes;
  for (int i = 0; text.size() < 3 * TEXT_BUFFER_SIZE; ++i) {
    text += std::string(static_cast<std::size_t>(i % 97), 'x') + "\n";
    bytes += std::string(static_cast<std::size_t>(i % 97), 'x') + "\r\n";
  }
  EXPECT_EQ(write_text_file(dir.file("big"), text), bytes);
}

TEST(TextWriter, KeepsTheOrderOfSmallAndLargeWrites) {
  TempDir dir;
  const std::string large(TEXT_BUFFER_SIZE, 'L');
  TextWriter writer;
  ASSERT_TRUE(open_text_writer(writer, dir.file("t").c_str()));
  write_dos_text(writer, "small\r\n");
  write_dos_text(writer, large);
  write_dos_text(writer, "end");
  ASSERT_TRUE(close_text_writer(writer));
  EXPECT_EQ(read_file(dir.file("t")), "small\r\n" + large + "end");
}

TEST(TextWriter, ReportsAFailedWrite) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full, a device that is always full";
#endif
  TextWriter writer;
  ASSERT_TRUE(open_text_writer(writer, "/dev/full"));
  write_text(writer, "small\n");
  EXPECT_FALSE(writer.failed);  // still in the buffer
  EXPECT_FALSE(close_text_writer(writer));

  ASSERT_TRUE(open_text_writer(writer, "/dev/full"));
  write_text(writer, std::string(TEXT_BUFFER_SIZE + 1, 'x'));
  EXPECT_TRUE(writer.failed);
  EXPECT_FALSE(close_text_writer(writer));

  TempDir dir;
  EXPECT_FALSE(open_text_writer(writer, dir.file("no/such/folder.bat").c_str()));
}
