// Windows only: names beyond ASCII. The command line arrives as Unicode, files are found by
// their Unicode names, and the batch file spells the scene name in the console's OEM code
// page, in which cmd reads it back. The tests expect code page 437 or 850, which agree on
// every character used here (wine's default and western Windows).

#include <gtest/gtest.h>

#include <cstdlib>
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

struct Scene {
  std::string name;        // UTF-8
  std::string oem_name;    // the same in code page 437 and 850
  std::string oem_fitted;  // as $# fits it before one digit
  std::string fitted;      // the same in UTF-8: the name of the files the batch file makes
};

}  // namespace

TEST(CodePage, ScenesBeyondAsciiRunInCmdUnderTheirNames) {
  const Scene scenes[] = {
      {"rübe", "r\x81" "be", "r\x81" "be", "rübe"},
      {"Würfel-Ä", "W\x81rfel-\x8E", "W\x81rfel-", "Würfel-"},
      {"ñandú", "\xA4" "and\xA3", "\xA4" "and\xA3", "ñandú"},
  };
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const TempDir dir;
    write_file(dir.file(scene.name + ".vue"), "frame 0\r\nframe 2\r\n");
    write_file(dir.file(scene.name + ".tpl"), ">>$#.txt echo $ #\r\n");
    const Outcome run = run_kelvor(dir.path(), {scene.name});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) + "Generating frames 0 through 2\n"
                                         "Output to: " + scene.oem_name + ".bat\n"));
    std::string batch;
    for (const char* frame : {"0", "1", "2"})
      batch += ">>" + scene.oem_fitted + frame + ".txt echo " + scene.oem_name + " " + frame + "\r\n";
    ASSERT_EQ(read_file(dir.file(scene.name + ".bat")), batch);

    const Outcome ran = run_program(command_interpreter(), dir.path(), {"/c", scene.name + ".bat"});
    EXPECT_EQ(ran.status, 0) << ran.output;
    for (const char* frame : {"0", "1", "2"})
      EXPECT_TRUE(file_exists(dir.file(scene.fitted + frame + ".txt"))) << scene.fitted << frame;
  }
}

TEST(CodePage, LimitsCountCharacters) {
  const std::string u79 = [] {
    std::string name;
    for (int i = 0; i < 79; ++i) name += "ü";
    return name;
  }();
  const TempDir dir;
  write_file(dir.file("t.tpl"), "$");
  Outcome run = run_kelvor(dir.path(), {u79, "-aa", "-tt", "-oo", "-s0", "-e0"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_file(dir.file("o.bat")), std::string(79, '\x81'));

  run = run_kelvor(dir.path(), {u79 + "ü", "-aa", "-tt", "-op", "-s0", "-e0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) + "\nFile name too long (at most 79 characters): '" +
                                       std::string(80, '\x81') + "'\n"));
  EXPECT_FALSE(file_exists(dir.file("p.bat")));
}

TEST(CodePage, RefusesANameTheCodePageCannotHold) {
  const TempDir dir;
  write_file(dir.file("кадр.vue"), "frame 0\r\n");
  write_file(dir.file("кадр.tpl"), "$ #\r\n");
  const Outcome run = run_kelvor(dir.path(), {"кадр"});
  EXPECT_EQ(run.status, 1);
  const std::string code_page = run.output.find("code page 850") != std::string::npos ? "850" : "437";
  EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) + "\nUnable to write the name '" + std::string(4, '?') + "' in the "
                                       "batch file: code page " + code_page + " has no U+043A\n"));
  EXPECT_FALSE(file_exists(dir.file("кадр.bat")));

  // Files named beyond the code page are still found and written.
  write_file(dir.file("кадр.tpl"), "#\r\n");
  const Outcome found = run_kelvor(dir.path(), {"ruby", "-aкадр", "-tкадр", "-oкадр"});
  EXPECT_EQ(found.status, 0) << found.output;
  EXPECT_EQ(read_file(dir.file("кадр.bat")), "0\r\n");
}
