// Windows only: names beyond ASCII. The command line arrives as Unicode, files are found by
// their Unicode names, and the batch file spells the scene name in the console's OEM code
// page, in which cmd reads it back. Each row names the code pages it holds for; a test
// takes the rows of the code page it runs in, and is skipped in one it has none for. ctest
// runs these tests again under 437, 850, 866 and 932, each given by a locale
// (cmake/install_and_interpreter_tests.cmake), with KELVOR_OEM_CODE_PAGE naming the one expected.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"

using namespace std::literals;

namespace {

/// The command interpreter, as Windows names it.
std::string command_interpreter() {
  const char* comspec = std::getenv("ComSpec");
  return comspec != nullptr ? comspec : "C:\\windows\\system32\\cmd.exe";
}

/// The OEM code page the tests run in. It must be the one KELVOR_OEM_CODE_PAGE names, when
/// it names one: otherwise the locale was not taken, and the rows run would not be those meant.
unsigned running_code_page() {
  const unsigned code_page = GetOEMCP();
  if (const char* expected = std::getenv("KELVOR_OEM_CODE_PAGE")) {
    EXPECT_EQ(std::to_string(code_page), expected)
        << "the locale did not give the code page expected";
  }
  return code_page;
}

/// The rows of `table` that hold for `code_page`.
template <typename Row>
std::vector<Row> rows_for(unsigned code_page, const std::vector<Row>& table) {
  std::vector<Row> rows;
  std::copy_if(table.begin(), table.end(), std::back_inserter(rows), [&](const Row& row) {
    const auto& pages = row.code_pages;
    return std::find(pages.begin(), pages.end(), code_page) != pages.end();
  });
  return rows;
}

struct Scene {
  std::vector<unsigned> code_pages;  // where the bytes below hold
  std::string name;                  // UTF-8
  std::string oem_name;              // in the code page
  std::string oem_fitted;            // as $# fits it before the frame numbers
  std::string fitted;                // the same in UTF-8: the files the batch file makes
  std::vector<std::string> frames;   // from 0, evenly apart
};

/// Writes the batch file of `scene`, checks its bytes, runs it in cmd and checks the files
/// that its commands made.
void check_scene(const Scene& scene) {
  const TempDir dir;
  const std::string last = scene.frames.back();
  const int step = scene.frames.size() > 1 ? std::stoi(scene.frames[1]) : 1;
  write_files(dir, {{scene.name + ".vue", "frame 0\r\nframe " + last + "\r\n"},
                    {scene.name + ".tpl", ">>$#.txt echo #\r\n>>$.txt echo #\r\n"}});
  const Outcome run = run_kelvor(dir.path(), {scene.name, "-p" + std::to_string(step)});
  EXPECT_EQ(run.status, 0);
  const std::string every = step > 1 ? " (every " + std::to_string(step) + " frames)" : "";
  EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) + "Generating frames 0 through " +
                                       std::to_string(std::stoi(last)) + every + "\n"
                                       "Output to: " + scene.oem_name + ".bat\n"));
  std::string batch;
  std::string frame_lines;
  for (const auto& frame : scene.frames) {
    batch += ">>" + scene.oem_fitted + frame + ".txt echo " + frame + "\r\n>>" + scene.oem_name +
             ".txt echo " + frame + "\r\n";
    frame_lines += frame + "\r\n";
  }
  ASSERT_EQ(read_file(dir.file(scene.name + ".bat")), batch);

  // cmd reads the names back in the code page: the files it makes have the Unicode names.
  const Outcome ran = run_program(command_interpreter(), dir.path(), {"/c", scene.name + ".bat"});
  EXPECT_EQ(ran.status, 0) << ran.output;
  for (const auto& frame : scene.frames)
    EXPECT_EQ(read_file(dir.file(scene.fitted + frame + ".txt")), frame + "\r\n")
        << scene.fitted << frame;
  EXPECT_EQ(read_file(dir.file(scene.name + ".txt")), frame_lines) << scene.name;
}

}  // namespace

TEST(CodePage, ScenesBeyondAsciiRunInCmdUnderTheirNames) {
  const std::vector<Scene> table = {
      {{437, 850}, "rübe", "r\x81" "be", "r\x81" "be", "rübe", {"0", "1", "2"}},
      {{437, 850}, "Würfel-Ä", "W\x81rfel-\x8E", "W\x81rfel-", "Würfel-", {"0", "1", "2"}},
      {{437, 850}, "ñandú", "\xA4" "and\xA3", "\xA4" "and\xA3", "ñandú", {"0", "1", "2"}},
      {{866}, "кадр", "\xAA\xA0\xA4\xE0", "\xAA\xA0\xA4\xE0", "кадр", {"0", "1", "2"}},
      {{866}, "Ёжик-Кадры", "\xF0\xA6\xA8\xAA-\x8A\xA0\xA4\xE0\xEB", "\xF0\xA6\xA8\xAA-\x8A",
       "Ёжик-К", {"00", "10"}},
      // Double-byte characters stay whole: two of them and three digits fill 7 bytes, not 8.
      {{932}, "アイウエオ", "\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49", "\x83\x41\x83\x43", "アイ",
       {"000", "100"}},
      // 'ソ' is 83 5C: its second byte is a backslash, which must not be taken for one.
      {{932}, "ソソソソソ", "\x83\x5C\x83\x5C\x83\x5C\x83\x5C\x83\x5C", "\x83\x5C\x83\x5C\x83\x5C",
       "ソソソ", {"00", "10"}},
      {{932}, "ab\\ソニー", "ab\\\x83\x5C\x83\x6A\x81\x5B", "ab\\\x83\x5C\x83\x6A", "ab\\ソニ",
       {"000", "100"}},
      // Half-width katakana take one byte each.
      {{932}, "ｱアｲイｳ", "\xB1\x83\x41\xB2\x83\x43\xB3", "\xB1\x83\x41\xB2", "ｱアｲ", {"000", "100"}},
  };
  const unsigned code_page = running_code_page();
  const std::vector<Scene> scenes = rows_for(code_page, table);
  if (scenes.empty()) GTEST_SKIP() << "no scenes for code page " << code_page;
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.name);
    check_scene(scene);
  }
}

TEST(CodePage, LimitsCountCharacters) {
  struct Character {
    std::vector<unsigned> code_pages;
    std::string text;  // UTF-8
    std::string oem;   // in the code page
  };
  const std::vector<Character> table = {
      {{437, 850}, "ü", "\x81"},
      {{866}, "ж", "\xA6"},
      {{932}, "ア", "\x83\x41"},
  };
  const unsigned code_page = running_code_page();
  const std::vector<Character> characters = rows_for(code_page, table);
  if (characters.empty()) GTEST_SKIP() << "no characters for code page " << code_page;
  const auto repeat = [](const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += text;
    return repeated;
  };
  for (const auto& c : characters) {
    SCOPED_TRACE(c.text);
    const TempDir dir;
    write_file(dir.file("t.tpl"), "$");
    Outcome run = run_kelvor(dir.path(), {repeat(c.text, 79), "-aa", "-tt", "-oo", "-s0", "-e0"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(read_file(dir.file("o.bat")), repeat(c.oem, 79) + "\r\n");  // the copy ends its line

    run = run_kelvor(dir.path(), {repeat(c.text, 80), "-aa", "-tt", "-op", "-s0", "-e0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) +
                                         "\nFile name too long (at most 79 characters): '" +
                                         repeat(c.oem, 80) + "'\n"));
    EXPECT_FALSE(file_exists(dir.file("p.bat")));
  }
}

// A name the code page cannot hold is refused, and shown on standard output (a file here)
// with '?' for what the code page lacks: never a look-alike, which would name another
// file, nor a control byte, which best fit gives for some (437, 850 and 866 would write
// U+266A as 0x0D, a carriage return). A console would get the text itself, through
// WriteConsoleW; no run without a console can show that, so no test here claims to.
TEST(CodePage, RefusesANameTheCodePageCannotHold) {
  struct Refused {
    std::vector<unsigned> code_pages;
    std::string name;
    std::string shown;
    const char* lacking;
  };
  const std::vector<Refused> table = {
      {{437, 850}, "кадр", "????", "043A"},
      {{437, 850, 866}, "x♪y", "x?y", "266A"},
      {{437, 850, 866}, "ābols", "?bols", "0101"},
      {{866, 932}, "rübe", "r?be", "00FC"},
      {{932}, "Käse", "K?se", "00E4"},
      // Beyond U+FFFF: one character, one '?', not one for each half of its pair.
      {{437, 850, 866, 932}, "a\xF0\x9D\x92\x9C", "a?", "1D49C"},
  };
  const unsigned code_page = running_code_page();
  const std::vector<Refused> refused = rows_for(code_page, table);
  if (refused.empty()) GTEST_SKIP() << "no names for code page " << code_page;
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    const TempDir dir;
    write_files(dir, {{r.name + ".vue", "frame 0\r\n"}, {r.name + ".tpl", "$ #\r\n"}});
    const Outcome run = run_kelvor(dir.path(), {r.name});
    EXPECT_EQ(run.status, 1);
    const std::string message = "\nUnable to write the name '" + r.shown +
                                "' in the batch file: code page " + std::to_string(code_page) +
                                " has no U+" + r.lacking + "\n";
    EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) + message));
    EXPECT_FALSE(file_exists(dir.file(r.name + ".bat")));
  }
}

TEST(CodePage, FilesAreFoundUnderNamesNoCodePageHolds) {
  running_code_page();
  const std::string name = "кадр\xF0\x9D\x92\x9C";  // U+1D49C is in no OEM code page
  const TempDir dir;
  write_file(dir.file(name + ".vue"), "frame 0\r\n");
  write_file(dir.file(name + ".tpl"), "#\r\n");
  const Outcome found = run_kelvor(dir.path(), {"ruby", "-a" + name, "-t" + name, "-o" + name});
  EXPECT_EQ(found.status, 0) << found.output;
  EXPECT_EQ(read_file(dir.file(name + ".bat")), "0\r\n");
}
