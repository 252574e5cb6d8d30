#include "scan/frame_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_program.h"
#include "test_files.h"

using namespace std::literals;

namespace {

constexpr std::nullopt_t NO_FILE = std::nullopt;

/// "frame" and a number of 300 digits: the 250 that fit a piece read as 12345, all 300 would
/// not; the piece after them begins with a digit.
const std::string LONG_NUMBER_LINE =
    "frame" + std::string(245, '0') + "12345" + std::string(50, '9') + "\nframe 0\n";

struct Scan {
  int start, end;
  std::string report;
};

/// The frames found in an animation file holding `bytes`, if any.
FoundFrames find_frames(std::optional<std::string_view> bytes) {
  const TempDir dir;
  const std::string path = dir.file("ruby.vue");
  if (bytes) write_file(path, *bytes);
  return scan_animation(path.c_str());
}

/// The settings of a run given the frame numbers and step on the command line.
RunSettings frames_given(int start, int end, int step = 1) {
  RunSettings settings;
  settings.start_frame = static_cast<std::int16_t>(start);
  settings.end_frame = static_cast<std::int16_t>(end);
  settings.frame_step = static_cast<std::int16_t>(step);
  return settings;
}

/// The frame range completed from `found` and the frame numbers and step given on the
/// command line, and the report printed.
Scan complete(const FoundFrames& found, int start, int end, int step = 1) {
  RunSettings settings = frames_given(start, end, step);
  testing::internal::CaptureStdout();
  complete_frame_range(settings, found);
  return {settings.start_frame, settings.end_frame, testing::internal::GetCapturedStdout()};
}

/// The example scene's template, a file that exists.
const std::string EXAMPLE_TEMPLATE = KELVOR_EXAMPLES "/ruby.tpl";

/// Completes the frame range as complete() does, for a death test: nothing is captured, and
/// what is printed goes to standard error. The animation is named ruby.vue, and is not in
/// the folder the test runs in; the template is `template_path`.
void complete_to_end(const FoundFrames& found, int start, int end,
                     const std::string& template_path = EXAMPLE_TEMPLATE) {
  send_output_to_errors();
  RunSettings settings = frames_given(start, end);
  std::snprintf(settings.animation_path, sizeof settings.animation_path, "ruby.vue");
  std::snprintf(settings.template_path, sizeof settings.template_path, "%s", template_path.c_str());
  complete_frame_range(settings, found);
}

/// Scans an animation file holding `bytes`, if any, and completes the frame range with
/// the frame numbers and step given on the command line, as a run does.
Scan scan(std::optional<std::string_view> bytes, int start, int end, int step = 1) {
  return complete(find_frames(bytes), start, end, step);
}

constexpr std::optional<std::int16_t> NONE = std::nullopt;

// After "No start frame specified" or "No end frame specified", the cause on standard error
// says why the animation, named ruby.vue, gave no frame, when that is known; the system's
// reason that a file was not opened differs between hosts.
const std::string NO_FRAME_LINE =
    "ruby.vue has no line that begins with \"frame\"; give the frames with -s and -e\n";
const std::string NOT_OPENED =
    "ruby.vue: .*; name the animation with -a, or give the frames with -s and -e\n";

/// The pieces of lines that the scan reads from `path`.
std::vector<std::string> read_lines(const std::string& path) {
  TextReader reader;
  EXPECT_EQ(open_text_reader(reader, path.c_str()), FileKind::regular);
  std::vector<std::string> lines;
  const TakePiece keep = [](std::string_view line, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
  };
  take_line_pieces(reader, LINE_PIECE_LIMIT, "", keep, &lines);
  EXPECT_TRUE(close_text_reader(reader));
  return lines;
}

}  // namespace

TEST(LinePieces, SplitsLongLinesInto255BytePieces) {
  const TempDir dir;
  write_file(dir.file("t"), std::string(300, 'a') + "\r\n" + std::string(255, 'b') + "\nc\n\nd");
  const std::vector<std::string> expected = {std::string(255, 'a'), std::string(45, 'a') + "\n",
                                             std::string(255, 'b'), "\n", "c\n", "\n", "d"};
  EXPECT_EQ(read_lines(dir.file("t")), expected);

  // Lines straddling a block edge come out whole.
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 2 * TEXT_BUFFER_SIZE; ++i) {
    lines.push_back("transform \"Object " + std::to_string(i) + "\" 1 0 0 0 1 0 0 0 1 2 3 4\n");
    bytes += lines.back();
  }
  write_file(dir.file("big"), bytes);
  EXPECT_EQ(read_lines(dir.file("big")), lines);
}

TEST(ScanFrameRange, TakesTheRangeFromFrameLines) {
  const struct {
    std::optional<std::string_view> animation;
    int start, end, step;
    Scan expected;
  } cases[] = {
      {"frame 5\r\nframe 2\r\nframe 9\r\n", -1, -1, 1, {2, 9, "Generating frames 2 through 9\n"}},
      {"frame 9\nframe 5\nframe 2\n", 3, -1, 1, {3, 9, "Generating frames 3 through 9\n"}},
      {"frame 2\nframe 9\nframe 5\n", -1, 4, 1, {2, 4, "Generating frames 2 through 4\n"}},
      {"frame 0\nframe 30\n", -1, -1, 2,
       {0, 30, "Generating frames 0 through 30 (every 2 frames)\n"}},
      {"frame 0\nframe 30\n", 1, 3, 1, {1, 3, "Generating frames 1 through 3\n"}},
      {NO_FILE, 0, 10, 1, {0, 10, "Generating frames 0 through 10\n"}},
      // Only lines that begin with "frame" count.
      {"Frame 1\n frame 2\n\tframe 3\nxframe 4\nframe 7\n", -1, -1, 1,
       {7, 7, "Generating frames 7 through 7\n"}},
      {"frame5\nframe 9\n", -1, -1, 1, {5, 9, "Generating frames 5 through 9\n"}},
      {"frame:7\nframe 9\n", -1, -1, 1, {0, 9, "Generating frames 0 through 9\n"}},
      {"fram 5\nframx 6\nfram\nframe 3\n", -1, -1, 1, {3, 3, "Generating frames 3 through 3\n"}},
      {"frames 12\nframe 9\n", -1, -1, 1, {0, 9, "Generating frames 0 through 9\n"}},
      {"frame\nframe 9\n", -1, -1, 1, {0, 9, "Generating frames 0 through 9\n"}},
      {"frame 32767\n", 0, -1, 1, {0, 32767, "Generating frames 0 through 32767\n"}},
      {"frame 70000\nframe 65536\n", -1, -1, 1, {0, 4464, "Generating frames 0 through 4464\n"}},
      {"frame 1\r\nframe 4\x1a" "frame 99\r\n", -1, -1, 1,
       {1, 4, "Generating frames 1 through 4\n"}},
      {"\xff\x01\nframe 3\x00\n"sv, -1, -1, 1, {3, 3, "Generating frames 3 through 3\n"}},
      {"fra\x00me 3\nframe 4\n"sv, -1, -1, 1, {4, 4, "Generating frames 4 through 4\n"}},
      // A NUL ends the number, even before its first digit.
      {"frame 3\x00" "4\nframe 2\x00\n"sv, -1, -1, 1, {2, 3, "Generating frames 2 through 3\n"}},
      {"frame \x00" "5\nframe 2\n"sv, -1, -1, 1, {0, 2, "Generating frames 0 through 2\n"}},
      // The number of a line longer than a piece ends with the piece: 250 digits of 300.
      {LONG_NUMBER_LINE, -1, -1, 1, {0, 12345, "Generating frames 0 through 12345\n"}},
  };
  for (const auto& c : cases) {
    const Scan got = scan(c.animation, c.start, c.end, c.step);
    const std::string where = testing::PrintToString(c.animation.value_or("(no file)"));
    EXPECT_EQ(got.start, c.expected.start) << where;
    EXPECT_EQ(got.end, c.expected.end) << where;
    EXPECT_EQ(got.report, c.expected.report) << where;
  }
}

TEST(ScanFrameRange, ExaminesEach255ByteReadAsALine) {
  // CRs are gone before the line is cut, so 255 bytes of text come before "frame 40".
  const std::string starts_second_read = std::string(255, 'x') + "frame 40\r\nframe 3\r\n";
  EXPECT_EQ(scan(starts_second_read, -1, -1).end, 40);
  const std::string crosses_the_cut = std::string(254, 'x') + "frame 41\r\nframe 3\r\n";
  EXPECT_EQ(scan(crosses_the_cut, -1, -1).end, 3);
  const std::string with_crs = std::string(255, '\r') + "frame 42\r\n";
  EXPECT_EQ(scan(with_crs, -1, -1).end, 42);
}

TEST(ScanFrameRange, CutsLongLinesAlikeAtABlockEdge) {
  // A long line that starts `before_edge` bytes before the end of the reader's first read
  // is cut into the same pieces of 255 bytes as anywhere else.
  for (const std::size_t before_edge : {std::size_t{254}, std::size_t{255}, std::size_t{1}}) {
    const std::string filler = std::string(LINE_SEARCH_READ - before_edge - 1, 'a') + "\n";
    const struct {
      std::string line;
      int end;
    } cases[] = {
        {std::string(255, 'y') + "frame 40\n", 40},  // the second piece begins with it
        {std::string(510, 'y') + "frame 41\n", 41},  // the third
        {std::string(254, 'y') + "frame 42\n", 3},   // cut after its 'f'
        {std::string(256, 'y') + "frame 43\n", 3},
    };
    for (const auto& c : cases)
      EXPECT_EQ(scan(filler + c.line + "frame 3\n", -1, -1).end, c.end)
          << c.line.size() << " bytes, " << before_edge << " before the edge";
  }
}

TEST(ScanAnimation, FindsTheLowestAndHighestFrameNumbers) {
  const struct {
    std::optional<std::string_view> animation;
    std::optional<std::int16_t> lowest, highest;
  } cases[] = {
      {"frame 5\r\nframe -3\r\nframe 9\r\n", -3, 9},
      {"frame 4\n", 4, 4},
      {"camera 1 2 3\n", NONE, NONE},
      {"", NONE, NONE},
      {NO_FILE, NONE, NONE},  // not an error by itself
      // 32767 and -32767 are where the scan starts, and stand for none.
      {"frame 32767\n", NONE, 32767},
      {"frame 32766\nframe 32767\n", 32766, 32767},
      {"frame -32767\n", -32767, NONE},
      {"frame -32768\n", -32768, NONE},
      {"frame -32768\nframe -32767\n", -32768, NONE},
      {"frame 32768\n", -32768, NONE},  // wraps to 16 bits
  };
  for (const auto& c : cases) {
    const FoundFrames found = find_frames(c.animation);
    const std::string where = testing::PrintToString(c.animation.value_or("(no file)"));
    EXPECT_EQ(found.lowest, c.lowest) << where;
    EXPECT_EQ(found.highest, c.highest) << where;
  }
}

TEST(CompleteFrameRange, TakesWhatTheCommandLineLeftOpenFromTheFramesFound) {
  const struct {
    FoundFrames found;
    int start, end, step;
    Scan expected;
  } cases[] = {
      {{2, 9}, -1, -1, 1, {2, 9, "Generating frames 2 through 9\n"}},
      {{2, 9}, 3, -1, 1, {3, 9, "Generating frames 3 through 9\n"}},
      {{2, 9}, -1, 4, 1, {2, 4, "Generating frames 2 through 4\n"}},
      {{2, 9}, 0, 30, 1, {0, 30, "Generating frames 0 through 30\n"}},  // given, kept
      {{NONE, NONE}, 0, 10, 3, {0, 10, "Generating frames 0 through 10 (every 3 frames)\n"}},
      {{NONE, 7}, 7, -1, 2, {7, 7, "Generating frames 7 through 7 (every 2 frames)\n"}},
      {{-5, 3}, 1, -1, 1, {1, 3, "Generating frames 1 through 3\n"}},  // found, but given
      {{0, 32767}, -1, -20, 1, {0, 32767, "Generating frames 0 through 32767\n"}},
  };
  for (const auto& c : cases) {
    const Scan got = complete(c.found, c.start, c.end, c.step);
    EXPECT_EQ(got.start, c.expected.start) << c.expected.report;
    EXPECT_EQ(got.end, c.expected.end) << c.expected.report;
    EXPECT_EQ(got.report, c.expected.report);
  }
}

TEST(CompleteFrameRange, EndsTheRunWithoutAFirstOrLastFrameOrWithNoFrameBetween) {
  const struct {
    FoundFrames found;
    int start, end;
    std::string message;  // what standard output and standard error hold
  } cases[] = {
      {{NONE, NONE}, -1, -1, "\nNo start frame specified\nkelvor: " + NO_FRAME_LINE},
      {{NONE, NONE}, 0, -1, "\nNo end frame specified\nkelvor: " + NO_FRAME_LINE},
      {{NONE, NONE}, -1, 10, "\nNo start frame specified\nkelvor: " + NO_FRAME_LINE},
      {{NONE, 32767}, -1, -1, "\nNo start frame specified\n"},
      {{-32768, NONE}, -1, 5, "\nNo start frame specified\n"},
      {{-5, 3}, -1, -1, "\nNo start frame specified\n"},  // a negative number found is no frame
      {{2, 9},
       20,
       -1,
       "Generating frames 20 through 9\n\nNo frames generated.\n"},  // first after last
      {{NONE, NONE}, 5, 4, "Generating frames 5 through 4\n\nNo frames generated.\n"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(complete_to_end(c.found, c.start, c.end), testing::ExitedWithCode(1),
                testing::MatchesRegex(c.message))
        << c.start << " to " << c.end;
}

TEST(ScanFrameRange, EndsTheRunWhenAFrameIsStillMissing) {
  const struct {
    std::optional<std::string_view> animation;
    int start, end;
    std::string message;  // what standard output and standard error hold
  } cases[] = {
      {"camera 1 2 3\n", -1, -1, "\nNo start frame specified\nkelvor: " + NO_FRAME_LINE},
      {"camera 1 2 3\n", 0, -1, "\nNo end frame specified\nkelvor: " + NO_FRAME_LINE},
      {NO_FILE, -1, 10, "\nNo start frame specified\nkelvor: " + NOT_OPENED},
      {NO_FILE, 0, -1, "\nNo end frame specified\nkelvor: " + NOT_OPENED},
      {"frame -5\nframe 3\n", -1, -1, "\nNo start frame specified\n"},
      // the lowest number never left its start value
      {"frame 32767\n", -1, -1, "\nNo start frame specified\n"},
      {"frame 40000\n", -1, -1, "\nNo start frame specified\n"},
      // from 20 to 9
      {"frame 5\nframe 2\nframe 9\n", 20, -1,
       "Generating frames 20 through 9\n\nNo frames generated.\n"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(complete_to_end(find_frames(c.animation), c.start, c.end),
                testing::ExitedWithCode(1), testing::MatchesRegex(c.message))
        << testing::PrintToString(c.animation.value_or("(no file)"));
  // Neither the animation nor the template: a scene name mistyped, most likely.
  EXPECT_EXIT(complete_to_end(find_frames(NO_FILE), -1, -1, "rbuy.tpl"),
              testing::ExitedWithCode(1),
              testing::Eq("\nNo start frame specified\nkelvor: neither ruby.vue nor rbuy.tpl "
                          "exists: check the scene's name; to render without an animation, give "
                          "the frames with -s and -e\n"));
}
