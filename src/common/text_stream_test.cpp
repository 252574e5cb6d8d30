#include "common/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

/// Everything `path` gives as text, taken `step` bytes at a time.
std::string read_text(const std::string& path, std::size_t step = TEXT_BUFFER_SIZE) {
  TextReader reader;
  EXPECT_EQ(open_text_reader(reader, path.c_str()), FileKind::regular);
  std::string text;
  for (std::string_view block; !(block = buffered_text(reader, 1)).empty();) {
    block = block.substr(0, step);
    text += block;
    use_text(reader, block.size());
  }
  EXPECT_TRUE(close_text_reader(reader));
  return text;
}

/// The pieces of lines that take_line_pieces hands over from `path`, one after another.
std::vector<std::string> find_pieces(const std::string& path, std::size_t longest,
                                     std::string_view keyword) {
  TextReader reader;
  EXPECT_EQ(open_text_reader(reader, path.c_str()), FileKind::regular);
  std::vector<std::string> pieces;
  const TakePiece keep = [](std::string_view piece, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(piece);
  };
  take_line_pieces(reader, longest, keyword, keep, &pieces);
  EXPECT_TRUE(close_text_reader(reader));
  return pieces;
}

/// The bytes of a file written with `text` as DOS text, through rooms of `step` bytes.
std::string write_text_file(const std::string& path, std::string_view text, std::size_t step) {
  TextWriter writer;
  EXPECT_TRUE(open_text_writer(writer, path.c_str()));
  while (!text.empty()) {
    const std::span<char> room = text_room(writer, step);
    const Copied done = copy_dos_text(text, room.first(step));
    commit_text(writer, done.written);
    text.remove_prefix(done.read);
  }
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

TEST(TextReader, GivesAtLeastWhatIsAskedUnlessTheTextEnds) {
  TempDir dir;
  std::string bytes;
  std::string text;
  for (int i = 0; bytes.size() < 3 * TEXT_BUFFER_SIZE; ++i) {
    bytes += "line " + std::to_string(i) + "\r\n";
    text += "line " + std::to_string(i) + "\n";
  }
  write_file(dir.file("t"), bytes);
  // Taking 255 bytes at a time, asking for 255: every request near a block's end brings the
  // rest to the front and reads more after it.
  TextReader reader;
  ASSERT_EQ(open_text_reader(reader, dir.file("t").c_str()), FileKind::regular);
  std::string got;
  for (std::string_view block; !(block = buffered_text(reader, 255)).empty();) {
    EXPECT_GE(block.size(), std::min<std::size_t>(255, text.size() - got.size()))
        << "at " << got.size();
    block = block.substr(0, 255);
    got += block;
    use_text(reader, block.size());
  }
  EXPECT_TRUE(close_text_reader(reader));
  EXPECT_EQ(got, text);
  EXPECT_EQ(read_text(dir.file("t"), 1), text);
}

TEST(TextReader, TellsAReadErrorFromTheEnd) {
  TempDir dir;
  TextReader reader;
  ASSERT_EQ(open_text_reader(reader, dir.file("missing").c_str()), FileKind::missing);
  EXPECT_NE(text_error(reader), 0);

#ifdef _WIN32
  // Windows does not open a folder as a file.
  EXPECT_EQ(open_text_reader(reader, dir.path().c_str()), FileKind::missing);
#else
  // A folder opens on a POSIX host but cannot be read.
  ASSERT_EQ(open_text_reader(reader, dir.path().c_str()), FileKind::folder);
  EXPECT_EQ(buffered_text(reader, 1), "");
  EXPECT_FALSE(close_text_reader(reader));
  EXPECT_EQ(text_error(reader), EISDIR);
#endif

  write_file(dir.file("empty"), "");
  ASSERT_EQ(open_text_reader(reader, dir.file("empty").c_str()), FileKind::regular);
  EXPECT_EQ(buffered_text(reader, 1), "");
  EXPECT_TRUE(close_text_reader(reader));
}

TEST(TakeLinePieces, HandsOverThePiecesThatBeginWithTheKeyword) {
  using Pieces = std::vector<std::string>;
  const struct {
    std::string bytes;
    std::size_t longest;
    std::string_view keyword;
    Pieces pieces;
  } cases[] = {
      // Every piece: up to its LF, or `longest` bytes of text, CRs left out.
      {"a\r\nb\nc", 4, "", {"a\n", "b\n", "c"}},
      {"abcdefgh\r\n", 4, "", {"abcd", "efgh", "\n"}},
      {"abc\r\nd", 4, "", {"abc\n", "d"}},  // the CR of a CR LF is not one of the 4 bytes
      {"abc\r\r\rd\nabc\r\n", 4, "", {"abcd", "\n", "abc\n"}},
      {"\r\r\n\r", 4, "", {"\n"}},
      {std::string("a\0b\n\0", 5), 4, "", {std::string("a\0b\n", 4), std::string(1, '\0')}},
      {"ab\x1a" "cd\n", 4, "", {"ab"}},
      // Pieces that begin with two bytes or more.
      {"fr1\r\nxfr2\r\nfr3\n", 8, "fr", {"fr1\n", "fr3\n"}},
      {"fr1\r\nxfr2\r\nfr3\n", 8, "fr3", {"fr3\n"}},
      {"f\rr1\nq\n\r\rfr2\nf\r\nr\n", 8, "fr", {"fr1\n", "fr2\n"}},  // CRs are not text
      {"xxxxxfr1\r\nxxxxfr2\nfr", 5, "fr", {"fr1\n", "fr"}},  // a piece begins after 5 bytes
      {"xx\r\rxxxfr\rr\n", 5, "fr", {"frr\n"}},
      {std::string("x\0fr\nfr\0\n\0fr\n", 14), 8, "fr", {std::string("fr\0\n", 4)}},
      {"fr1\n\x1a" "fr2\n", 8, "fr", {"fr1\n"}},
      {"xf\nff\nfff", 8, "ff", {"ff\n", "fff"}},
      {"af\nfa\r\nf", 8, "f", {"fa\n", "f"}},  // one byte: every piece is looked at
      {"camera\r\nframe\r\n", 8, "frame", {"frame\n"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    write_file(dir.file("t"), c.bytes);
    EXPECT_EQ(find_pieces(dir.file("t"), c.longest, c.keyword), c.pieces)
        << testing::PrintToString(c.bytes) << " in pieces of " << c.longest << " from "
        << c.keyword;
  }
}

TEST(TakeLinePieces, FindsTheKeywordAnywhereAroundTheEndOfARead) {
  // Lines of every kind placed so that each one in turn crosses the end of the reader's
  // first read, after lines that cannot begin with the keyword: short lines, which the
  // reader searches through, or long ones, which it goes through one by one. A long line
  // first makes the second read begin with long lines too. Further on, lines longer than
  // a read, and a NUL, after which the reader goes line by line.
  // A line longer than a read, CRs among its bytes: "frame 7" begins its third piece,
  // "frame 8" its 73rd.
  std::string longer_than_a_read = std::string(510, 'x') + "frame 7" + std::string(248, 'x');
  for (int i = 0; i < 69; ++i) longer_than_a_read += "\r" + std::string(255, 'x');
  longer_than_a_read += "frame 8\r\n";
  const std::string lines[] = {"frame 1\r\n", "f\rr\rame 2\r\n", "\r\rframe 3\r\n",
                               std::string(300, 'x') + "frame 4\r\n", "xframe 5\r\n",
                               std::string(255, 'y') + "\r\n", "f\r\n", "fr\r\n",
                               std::string(510, 'z') + "frame 6\n", longer_than_a_read,
                               std::string(LINE_SEARCH_READ + 1, 'x') + "frame 10\r\n",
                               std::string("x\0\r\n", 4), "frame 9\r\n"};
  const std::vector<std::string> found = {"frame 1\n", "frame 2\n", "frame 3\n", "frame 6\n",
                                          "frame 7" + std::string(248, 'x'), "frame 8\n",
                                          "frame 9\n"};
  const std::string fillers[] = {"transform \"Ruby\" 1 0 0 0 1 0 0\r\n",
                                 std::string(2000, 't') + "\r\n"};
  const std::string leads[] = {"", std::string(2100, 'w') + "\r\n"};
  for (const auto& filler : fillers) {
    for (const auto& lead : leads) {
      for (std::size_t before_edge = 1; before_edge < 320; before_edge += 7) {
        std::string bytes;
        while (bytes.size() + filler.size() + 2 < LINE_SEARCH_READ - before_edge) bytes += filler;
        bytes +=
            std::string(LINE_SEARCH_READ - before_edge - bytes.size() - 2, 'z') + "\r\n" + lead;
        for (const auto& line : lines) bytes += line;
        TempDir dir;
        write_file(dir.file("t"), bytes);
        EXPECT_EQ(find_pieces(dir.file("t"), 255, "frame"), found)
            << before_edge << " bytes before the edge, after lines of " << filler.size()
            << " bytes, " << lead.size() << " after the edge";
      }
    }
  }
}

TEST(TakeLinePieces, FindsAKeywordThatBeginsWithTwoSameBytesAtTheEndOfARead) {
  // The keyword's first two bytes the same, and across a read's end: a read that ends with
  // 'f' may hold them in the line not ended yet, which is cut with the next read.
  const std::string lines = "ffx 1\r\nf\r\nff\r\nfffx\r\nxffx\r\nf\rfx 2\r\nffx 3\r\n";
  const std::vector<std::string> found = {"ffx 1\n", "ffx 2\n", "ffx 3\n"};
  for (std::size_t before_edge = 1; before_edge <= lines.size() + 1; ++before_edge) {
    std::string bytes;
    while (bytes.size() + 12 < LINE_SEARCH_READ - before_edge) bytes += "transform\r\n";
    bytes += std::string(LINE_SEARCH_READ - before_edge - bytes.size() - 2, 'z') + "\r\n" + lines;
    TempDir dir;
    write_file(dir.file("t"), bytes);
    EXPECT_EQ(find_pieces(dir.file("t"), 255, "ffx"), found)
        << before_edge << " bytes before the edge";
  }
}

TEST(CopyDosText, WritesEveryLineFeedAsCrLfAsFarAsTheRoomGoes) {
  const struct {
    std::string text;
    std::size_t room;
    std::string bytes;
    std::size_t read;
  } cases[] = {
      {"", 4, "", 0},
      {"abc", 2, "ab", 2},
      {"a\nb", 8, "a\r\nb", 3},
      {"a\nb", 2, "a", 1},  // no room for the CR LF: the LF waits
      {"a\nb", 3, "a\r\n", 2},
      {"\n\n", 3, "\r\n", 1},
      {"a\r\n", 8, "a\r\r\n", 3},  // a CR is an ordinary byte on the way out
      {"abcde", 3, "abc", 3},       // the last byte of room is used
      {"a\nb\nc", 5, "a\r\nb", 3},  // but not for half a line end
      {"ab$cd", 9, "ab$cd", 5},     // no stop asked for
  };
  for (const auto& c : cases) {
    std::string room(c.room, '?');
    const Copied done = copy_dos_text(c.text, room);
    EXPECT_EQ(room.substr(0, done.written), c.bytes) << testing::PrintToString(c.text) << c.room;
    EXPECT_EQ(done.read, c.read) << testing::PrintToString(c.text) << c.room;
  }
}

TEST(CopyDosText, StopsBeforeTheFirstByteAsked) {
  const auto dollar = [](char c) { return c == '$'; };
  const struct {
    std::string text;
    std::size_t room;
    std::size_t read;
  } cases[] = {{"ab$cd", 9, 2}, {"$", 4, 0},  {"a$", 2, 1},
               {"a$", 3, 1},    {"ab", 2, 2}, {"a\n$", 4, 2}};
  for (const auto& c : cases) {
    std::string room(c.room, '?');
    EXPECT_EQ(copy_dos_text(c.text, room, dollar).read, c.read) << c.text << " in " << c.room;
  }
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
    EXPECT_EQ(write_text_file(dir.file("t"), c.text, 7), c.bytes) << testing::PrintToString(c.text);

  std::string text;
  std::string bytes;
  for (int i = 0; text.size() < 3 * TEXT_BUFFER_SIZE; ++i) {
    text += std::string(static_cast<std::size_t>(i % 97), 'x') + "\n";
    bytes += std::string(static_cast<std::size_t>(i % 97), 'x') + "\r\n";
  }
  for (const std::size_t step : {std::size_t{2}, std::size_t{1000}, TEXT_BUFFER_SIZE})
    EXPECT_EQ(write_text_file(dir.file("big"), text, step), bytes) << step;
}

TEST(TextWriter, KeepsTheOrderOfSmallAndLargeWrites) {
  TempDir dir;
  const std::string large(TEXT_BUFFER_SIZE, 'L');
  TextWriter writer;
  ASSERT_TRUE(open_text_writer(writer, dir.file("t").c_str()));
  write_as_is(writer, "small\r\n");
  write_as_is(writer, large);
  write_as_is(writer, "end");
  ASSERT_TRUE(close_text_writer(writer));
  EXPECT_EQ(read_file(dir.file("t")), "small\r\n" + large + "end");
}

TEST(TextWriter, ReportsAFailedWrite) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full, a device that is always full";
#endif
  TextWriter writer;
  for (const std::size_t size : {std::size_t{6}, TEXT_BUFFER_SIZE + 1}) {
    ASSERT_TRUE(open_text_writer(writer, "/dev/full"));
    write_as_is(writer, std::string(size, 'x'));
    EXPECT_FALSE(close_text_writer(writer)) << size;
  }

  TempDir dir;
  EXPECT_FALSE(open_text_writer(writer, dir.file("no/such/folder.bat").c_str()));
}

namespace {

/// The number of this process, as the names of new files beside the old ones hold it.
std::string process_number() {
#ifdef _WIN32
  return std::to_string(GetCurrentProcessId());
#else
  return std::to_string(getpid());
#endif
}

}  // namespace

TEST(TextWriter, WritesBesideTheFileAndReplacesItOnlyWhenWhole) {
  TempDir dir;
  const std::string path = dir.file("t.bat");
  write_file(path, "old\r\n");
  const std::string process = process_number();
  // Another run's file of the name this one would take first is left alone.
  const std::string taken = path + ".kelvor-" + process + "-1.tmp";
  write_file(taken, "another run's\r\n");

  TextWriter writer;
  ASSERT_TRUE(open_text_writer(writer, path.c_str()));
  write_as_is(writer, "new\r\n");
  abandon_text_writer(writer);
  EXPECT_EQ(read_file(path), "old\r\n");

  ASSERT_TRUE(open_text_writer(writer, path.c_str()));
  write_as_is(writer, std::string(TEXT_BUFFER_SIZE + 1, 'n'));
  EXPECT_EQ(read_file(path), "old\r\n") << "replaced before it was whole";
  ASSERT_TRUE(close_text_writer(writer));
  EXPECT_EQ(read_file(path), std::string(TEXT_BUFFER_SIZE + 1, 'n'));
  EXPECT_EQ(kept_text_file(writer), nullptr);

  EXPECT_EQ(read_file(taken), "another run's\r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"t.bat", "t.bat.kelvor-" + process + "-1.tmp"}));
}

// Where every name for the new file is taken, nothing is written, and the cause says so
// rather than "File exists" of a file that may not exist.
TEST(TextWriter, SaysWhenEveryNameBesideTheFileIsTaken) {
  const std::string process = process_number();
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an old file" : "no old file");
    TempDir dir;
    const std::string path = dir.file("t.bat");
    if (exists) write_file(path, "old\r\n");
    for (int n = 1; n <= 100; ++n)
      write_file(path + ".kelvor-" + process + "-" + std::to_string(n) + ".tmp", "another run's");
    TextWriter writer;
    EXPECT_FALSE(open_text_writer(writer, path.c_str()));
    EXPECT_EQ(text_error(writer), ALL_NAMES_TAKEN);
    EXPECT_STREQ(system_error_text(ALL_NAMES_TAKEN),
                 ("every name for a new file beside it is taken (its name followed by .kelvor-" +
                  process + "-1.tmp to .kelvor-" + process + "-100.tmp)")
                     .c_str());
    EXPECT_EQ(read_file(path), exists ? "old\r\n" : "");
    EXPECT_EQ(file_exists(path), exists);
    const auto names = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(names, exists ? 101 : 100);
  }
}

TEST(TakeLinePieces, ReadsNothingPastTheEndOfTheText) {
  // The text ends at its 0x1A, found by a read of the buffered text; the file's bytes after
  // that read, frame lines among them, are no text.
  std::string bytes = "frame 1\n\x1a";
  while (bytes.size() < 3 * TEXT_BUFFER_SIZE) bytes += "frame 9\n";
  const TempDir dir;
  write_file(dir.file("t"), bytes);
  TextReader reader;
  ASSERT_EQ(open_text_reader(reader, dir.file("t").c_str()), FileKind::regular);
  EXPECT_EQ(buffered_text(reader, 1), "frame 1\n");
  use_text(reader, 8);
  std::vector<std::string> pieces;
  const TakePiece keep = [](std::string_view piece, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(piece);
  };
  take_line_pieces(reader, 255, "frame", keep, &pieces);
  EXPECT_TRUE(pieces.empty()) << pieces.size() << " pieces past the end";
  EXPECT_TRUE(close_text_reader(reader));
}
