#include "batch/batch_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "test_files.h"

using namespace std::literals;

namespace {

/// The batch file bytes that one pass over a template holding `template_bytes` gives, read
/// as a stream; the same bytes must come from a copy prepared in advance, frame filled in,
/// when the copy has room for them (the host's TEMPLATE_COPY_SIZE and TEMPLATE_COPY_FRAMES).
std::string expand(std::string_view template_bytes, std::string_view base_name, int end_frame,
                   int frame) {
  const TempDir dir;
  write_file(dir.file("t.tpl"), template_bytes);
  const int digits = count_frame_digits(end_frame);
  char frame_text[FRAME_TEXT_SIZE];
  const MarkerTexts texts{base_name, fit_name(base_name, digits),
                          format_frame(frame, digits, frame_text)};
  char placeholder[FRAME_TEXT_SIZE];
  const MarkerTexts prepared_texts{texts.name, texts.fitted_name,
                                   format_frame(end_frame, digits, placeholder)};

  std::string batches[2];
  for (const bool prepared : {false, true}) {
    TextReader template_text;
    TextWriter batch;
    EXPECT_EQ(open_text_reader(template_text, dir.file("t.tpl").c_str()), FileKind::regular);
    EXPECT_TRUE(open_text_writer(batch, dir.file("t.bat").c_str()));
    if (prepared) {
      static TemplateCopy copy;
      const std::string_view text = template_bytes.substr(0, template_bytes.find('\x1a'));
      const auto frames = static_cast<std::size_t>(std::count(text.begin(), text.end(), '#'));
      const bool fits =
          batches[false].size() <= TEMPLATE_COPY_SIZE && frames <= TEMPLATE_COPY_FRAMES;
      EXPECT_EQ(prepare_template_copy(template_text, prepared_texts, copy), fits);
      if (fits)
        write_copies_for_frames(copy, frame, 1, 1, digits, batch);
      else
        write_as_is(batch, batches[false]);  // nothing to compare
    } else {
      expand_template(template_text, batch, texts);
    }
    EXPECT_TRUE(close_text_reader(template_text));
    EXPECT_TRUE(close_text_writer(batch));
    batches[prepared] = read_file(dir.file("t.bat"));
  }
  EXPECT_EQ(batches[true], batches[false]) << "a prepared copy differs from the template read";
  return batches[false];
}

}  // namespace

TEST(FrameNumbers, WidthComesFromTheLastFrame) {
  const struct {
    int end_frame, digits;
  } cases[] = {{0, 1},     {1, 1},     {9, 1},     {10, 2},    {99, 2},    {100, 3},
               {999, 3},   {1000, 4},  {9999, 4},  {10000, 5}, {32767, 5}};
  for (const auto& c : cases) EXPECT_EQ(count_frame_digits(c.end_frame), c.digits) << c.end_frame;
}

TEST(FrameNumbers, AreZeroPaddedToTheWidth) {
  const struct {
    int frame, digits;
    const char* text;
  } cases[] = {{0, 1, "0"},       {5, 2, "05"},       {30, 2, "30"},         {7, 3, "007"},
               {0, 5, "00000"},   {1000, 4, "1000"},  {32767, 5, "32767"},   {32765, 5, "32765"}};
  for (const auto& c : cases) {
    char text[FRAME_TEXT_SIZE];
    EXPECT_EQ(format_frame(c.frame, c.digits, text), c.text);
  }
}

TEST(FitName, ShortensOnlyTheFinalComponent) {
  const struct {
    const char* base_name;
    int digits;
    const char* fitted;
  } cases[] = {
      {"ruby", 2, "ruby"},
      {"rubyru", 2, "rubyru"},
      {"rubyrub", 2, "rubyru"},
      {"longname", 3, "longn"},
      {"longname", 5, "lon"},
      {"c:\\anim\\ruby", 2, "c:\\anim\\ruby"},
      {"c:\\anim\\longname", 3, "c:\\anim\\longn"},
      {"../scenes/longname", 1, "../scenes/longnam"},
      {"c:longname", 2, "c:longna"},
      {"dir/", 2, "dir/"},
      {"", 1, ""},
#ifndef _WIN32
      // Characters are whole UTF-8 ones when the last part is UTF-8, whatever its folder.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9"},
      {"d\xff/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3, "d\xff/\xc3\xa9\xc3\xa9"},
      {"\xe0\xb8\x81\xe0\xb8\x82\xe0\xb8\x83", 3, "\xe0\xb8\x81"},  // Thai: E0 leads
      {"\xc3\xa9/\xe9\xe9\xe9\xe9\xe9\xe9", 3, "\xc3\xa9/\xe9\xe9\xe9\xe9\xe9"},  // Latin-1: bytes
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(fit_name(c.base_name, c.digits), c.fitted) << c.base_name;
}

TEST(ExpandTemplate, ReplacesMarkers) {
  const struct {
    std::string_view template_bytes, base_name;
    int end_frame, frame;
    std::string_view batch;
  } cases[] = {
      {"#", "ruby", 30, 5, "05\r\n"},
      {"$", "ruby", 30, 5, "ruby\r\n"},
      {"$#", "ruby", 30, 5, "ruby05\r\n"},
      {"$#", "longname", 120, 7, "longn007\r\n"},
      {"$x", "longname", 120, 7, "longnamex\r\n"},
      {"$#", "c:\\anim\\ruby", 30, 5, "c:\\anim\\ruby05\r\n"},
      {"$#", "c:\\anim\\longname", 120, 7, "c:\\anim\\longn007\r\n"},
      {"$$#", "ruby", 30, 5, "rubyruby05\r\n"},
      {"$$#", "longname", 120, 7, "longnamelongn007\r\n"},
      {"x$", "ruby", 30, 5, "xruby\r\n"},
      {"##", "ruby", 30, 5, "0505\r\n"},
      {"$#", "ruby", 0, 0, "ruby0\r\n"},
      {"render $.vue #\r\ncopy $#.tga out\r\n", "ruby", 30, 12,
       "render ruby.vue 12\r\ncopy ruby12.tga out\r\n"},
      {"no markers\n", "ruby", 30, 5, "no markers\r\n"},
      {"", "ruby", 30, 5, ""},
      {"a\x1a$#", "ruby", 30, 5, "a\r\n"},
      {"$\x1a#", "longname", 120, 7, "longname\r\n"},  // the text ends before the '#'
      {"$\r#", "longname", 120, 7, "longn007\r\n"},    // the CR is gone before '#' is looked at
      {"$\r\n#", "longname", 120, 7, "longname\r\n007\r\n"},
      {"\0\xff$\0"sv, "ruby", 30, 5, "\0\xffruby\0\r\n"sv},
      {"$ #,$#", "r\nb", 30, 5, "r\r\nb 05,r\r\nb05\r\n"},  // a name's line end is a DOS one too
  };
  for (const auto& c : cases)
    EXPECT_EQ(expand(c.template_bytes, c.base_name, c.end_frame, c.frame), c.batch)
        << testing::PrintToString(c.template_bytes) << " with " << c.base_name;
}

TEST(ExpandTemplate, EveryCopyEndsALine) {
  // The template's text is what counts: CRs dropped, cut at the first 0x1A.
  const struct {
    std::string_view template_bytes, batch;
  } cases[] = {
      {"x\n\ny", "x\r\n\r\ny\r\n"},
      {"a\r\n", "a\r\n"},
      {"a\r", "a\r\n"},
      {"a\n\x1a" "b", "a\r\n"},
      {"ab\x1a\n", "ab\r\n"},
      {"\r\r\r", ""},
      {"\x1a" "a", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(expand(c.template_bytes, "ruby", 30, 5), c.batch)
        << testing::PrintToString(c.template_bytes);
}

TEST(ExpandTemplate, DropsAByteOrderMarkAtTheStart) {
  // UTF-8's byte-order mark, EF BB BF, as Notepad may save it: at the start of the
  // template's text it is no command's part; anywhere else it is text like any other.
  const struct {
    std::string_view template_bytes, batch;
  } cases[] = {
      {"\xEF\xBB\xBFrem #\r\n", "rem 05\r\n"},
      {"\xEF\xBB\xBF", ""},  // the mark alone leaves no text
      {"\xEF\xBB\xBF\r\n$", "\r\nruby\r\n"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF#", "\xEF\xBB\xBF" "05\r\n"},  // one mark, the first
      {"#\xEF\xBB\xBF", "05\xEF\xBB\xBF\r\n"},
      {"\xEF\xBB#", "\xEF\xBB" "05\r\n"},
      {"\xEF\xBB\x1a\xBF#", "\xEF\xBB\r\n"},  // the text ends before the mark does
  };
  for (const auto& c : cases)
    EXPECT_EQ(expand(c.template_bytes, "ruby", 30, 5), c.batch)
        << testing::PrintToString(c.template_bytes);
}

TEST(ExpandTemplate, LooksPastTheEndOfABlockAfterDollar) {
  const std::string run(TEXT_BUFFER_SIZE - 1, 'a');
  EXPECT_EQ(expand(run + "$#", "longname", 120, 7), run + "longn007\r\n");
  EXPECT_EQ(expand(run + "$x", "longname", 120, 7), run + "longnamex\r\n");
  EXPECT_EQ(expand(run + "$", "longname", 120, 7), run + "longname\r\n");
  EXPECT_EQ(expand(run + "$\r\r#", "longname", 120, 7), run + "longn007\r\n");

  std::string big_template;
  std::string big_batch;
  for (int i = 0; big_template.size() < 3 * TEXT_BUFFER_SIZE; ++i) {
    big_template += "copy $#.tga f" + std::to_string(i) + "\r\n";
    big_batch += "copy ruby05.tga f" + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(expand(big_template, "ruby", 30, 5), big_batch);
}

TEST(ExpandTemplate, NameOfLineFeedsAcrossTheWritersBuffer) {
  // Each line feed of the name becomes two bytes, so a copy of "ab$" is 159 bytes and the
  // copies meet the writer's buffer edge at ever other offsets.
  const std::string name = std::string(77, '\n') + "x";
  const std::string dos_name = [&] {
    std::string text;
    for (const char c : name) text += c == '\n' ? "\r\n" : std::string(1, c);
    return text;
  }();
  std::string template_bytes;
  std::string batch;
  for (int i = 0; batch.size() < 3 * TEXT_BUFFER_SIZE; ++i) {
    template_bytes += i % 7 == 0 ? "a#b$" : "ab$";
    batch += i % 7 == 0 ? "a05b" + dos_name : "ab" + dos_name;
  }
  batch += "\r\n";  // the template's text ends with '$', not a line feed
  const std::string got = expand(template_bytes, name, 30, 5);
  const auto [differs, _] = std::mismatch(got.begin(), got.end(), batch.begin(), batch.end());
  EXPECT_TRUE(got == batch) << "differs from byte " << differs - got.begin();
}

TEST(PrepareTemplateCopy, RefusesATemplateThatDoesNotFit) {
  const struct {
    const char* what;
    std::string template_bytes;
    bool fits;
  } cases[] = {
      {"half the bytes", std::string(TEMPLATE_COPY_SIZE / 2, 'x'), true},
      {"to the brim with the line end added", std::string(TEMPLATE_COPY_SIZE - 2, 'x'), true},
      {"no room left for the line end", std::string(TEMPLATE_COPY_SIZE - 1, 'x'), false},
      {"more bytes than the copy holds", std::string(TEMPLATE_COPY_SIZE + 1, 'x'), false},
      {"line ends grow", std::string(TEMPLATE_COPY_SIZE / 2 + 1, '\n'), false},
      {"names grow", std::string(TEMPLATE_COPY_SIZE / 4 + 1, '$'), false},
      {"frame numbers to the brim", std::string(TEMPLATE_COPY_FRAMES, '#'), true},
      {"one frame number more", std::string(TEMPLATE_COPY_FRAMES + 1, '#'), false},
  };
  static TemplateCopy copy;
  for (const auto& c : cases) {
    const TempDir dir;
    write_file(dir.file("t.tpl"), c.template_bytes);
    TextReader template_text;
    ASSERT_EQ(open_text_reader(template_text, dir.file("t.tpl").c_str()), FileKind::regular);
    EXPECT_EQ(prepare_template_copy(template_text, {"ruby", "ruby", "7"}, copy), c.fits) << c.what;
    close_text_reader(template_text);
  }
}

// The copy made once is repeated as far as its room and its frame places go, and the
// copies of many frames are written at once, each with its own frame number.
TEST(RepeatTemplateCopy, WritesTheCopiesOfManyFramesAtOnce) {
  const struct {
    const char* what;
    std::string template_bytes;
    std::size_t wanted, copies;
  } cases[] = {
      {"as many as wanted", "a#b$#\n", 5, 5},
      {"one alone", "a#\n", 1, 1},
      {"as many as the room holds", std::string(TEMPLATE_COPY_SIZE / 3, 'x') + "#\n", 9, 2},
      {"as many as the frame places", std::string(TEMPLATE_COPY_FRAMES / 3, '#') + "\n", 9, 3},
      {"no frame number at all", "x\n", 7, 7},
  };
  static TemplateCopy copy;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    write_file(dir.file("t.tpl"), c.template_bytes);
    TextReader template_text;
    ASSERT_EQ(open_text_reader(template_text, dir.file("t.tpl").c_str()), FileKind::regular);
    char frame_text[FRAME_TEXT_SIZE];
    const MarkerTexts texts{"ruby", "ruby", format_frame(0, 3, frame_text)};
    ASSERT_TRUE(prepare_template_copy(template_text, texts, copy));
    close_text_reader(template_text);
    EXPECT_EQ(repeat_template_copy(copy, c.wanted), c.copies);

    // Frames 7, 12, ... written copies at a time; each must read as the template expanded
    // for that frame alone.
    const auto frame_of = [](std::size_t done) { return 7 + 5 * static_cast<int>(done); };
    TextWriter batch;
    ASSERT_TRUE(open_text_writer(batch, dir.file("t.bat").c_str()));
    for (std::size_t done = 0; done < c.wanted;) {
      const std::size_t count = std::min(copy.copies, c.wanted - done);
      write_copies_for_frames(copy, frame_of(done), 5, count, 3, batch);
      done += count;
    }
    std::string expected;
    for (std::size_t done = 0; done < c.wanted; ++done)
      expected += expand(c.template_bytes, "ruby", 999, frame_of(done));
    ASSERT_TRUE(close_text_writer(batch));
    EXPECT_TRUE(read_file(dir.file("t.bat")) == expected);
  }
}
