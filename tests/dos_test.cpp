// The DOS program's own cases, in DOSBox: what only DOS has (device names, drive letters and
// backslashes in names), the limits of a program that lives in one 64 KiB segment, and the
// batch file it writes run in the same session.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <set>
#include <string>

#include "batch/batch_writer.h"
#include "run_program.h"
#include "run_table.h"
#include "test_files.h"

using namespace std::literals;

namespace {

const std::string VUE = "frame 0\r\nframe 2\r\n";
const Files SCENE = {{"ruby.vue", VUE}, {"ruby.tpl", "$ #\r\n"}, {"sub/", ""}};
const std::string RANGE = "Generating frames 0 through 2\n";
const std::string WRITTEN = "ruby 0\r\nruby 1\r\nruby 2\r\n";

const std::string NOT_AN_ANIMATION =
    "kelvor: name another animation with -a (one that does not exist will do when -s and -e "
    "give the frames)\n";

/// The names in `folder`, as the host has them.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename());
  return names;
}

}  // namespace

// A device's name opens the device from any folder and with any extension, and reading
// CON or AUX waits for a key or a byte: such a name is refused as the animation and the
// template before it is opened, and as a batch file named after the scene.
TEST(Dos, DeviceNames) {
  const Files kept = {
      {"ruby.vue", VUE}, {"ruby.tpl", "$ #\r\n"}, {"sub/", ""}, {"ruby.bat", "old\r\n"}};
  const Case cases[] = {
      {"the console as the animation", kept, {"ruby", "-aCON"}, 1,
       "\nUnable to read animation file 'CON.vue' (a device)\n", {}, {}, NOT_AN_ANIMATION},
      {"the serial port, in lower case", kept, {"ruby", "-aaux.txt"}, 1,
       "\nUnable to read animation file 'aux.txt' (a device)\n", {}},
      {"the clock in a folder, as the template", kept, {"ruby", "-tsub\\CLOCK$"}, 1,
       RANGE + "\nUnable to read template file 'sub\\CLOCK$.tpl' (a device)\n", {}},
      {"the printer as the template", kept, {"ruby", "-tprn.x"}, 1,
       RANGE + "\nUnable to read template file 'prn.x' (a device)\n", {}},
      {"a scene named after a device", kept, {"com1", "-aruby.vue", "-truby.tpl"}, 1,
       RANGE + "\nOutput file 'com1.bat' is a device\n", {}, {},
       "kelvor: the batch file's name comes from the scene name; to write to a device, name it "
       "with -o\n"},
      {"a device named with -o is written as asked", kept, {"ruby", "-oNUL"}, 0,
       RANGE + "Output to: NUL.bat\n", {}},
      {"LPT4 is no device", SCENE, {"ruby", "-olpt4"}, 0, RANGE + "Output to: lpt4.bat\n",
       {{"lpt4.bat", WRITTEN}}},
  };
  check_cases(cases);
}

TEST(Dos, DrivesAndBackslashes) {
  const Files scene = {{"sub/ruby.vue", "frame 7\r\n"}, {"sub/ruby.tpl", "$#|$\r\n"}};
  const Case cases[] = {
      {"a folder with a backslash", scene, {"sub\\ruby"}, 0,
       "Generating frames 7 through 7\nOutput to: sub\\ruby.bat\n", {{"sub/ruby.bat",
           "sub\\ruby7|sub\\ruby\r\n"}}},
      {"and with a slash", scene, {"sub/ruby"}, 0,
       "Generating frames 7 through 7\nOutput to: sub/ruby.bat\n",
       {{"sub/ruby.bat", "sub/ruby7|sub/ruby\r\n"}}},
      {"a drive and its current folder", {{"ruby.vue", "frame 7\r\n"}, {"ruby.tpl", "$#|$\r\n"}},
       {"C:ruby"}, 0,
       "Generating frames 7 through 7\nOutput to: C:ruby.bat\n", {{"ruby.bat",
           "C:ruby7|C:ruby\r\n"}}},
      {"$# fits the last part alone", {{"sub/longname.vue", "frame 12\r\n"}, {"sub/longname.tpl",
       "$#\r\n"}},
       {"C:sub\\longname"}, 0, "Generating frames 12 through 12\nOutput to: C:sub\\longname.bat\n",
       {{"sub/longname.bat", "C:sub\\longna12\r\n"}}},
      {"the same file under two spellings", SCENE, {"ruby", "-oSUB\\..\\RUBY.TPL"}, 1,
       RANGE + "\nOutput file 'SUB\\..\\RUBY.TPL' is the template file 'ruby.tpl'\n", {}},
      {"a drive that is not there", SCENE, {"ruby", "-oQ:ruby"}, 1,
       RANGE + "Unable to open output file 'Q:ruby.bat'",
       {}},
  };
  check_cases(cases);
}

// Names DOS cannot give one file are refused before anything is written; the names the
// program gives its own files stay out of the way of the user's.
TEST(Dos, NamesThatAreNoFile) {
  const std::string not_a_name = "Not a name DOS can give one file\n";
  const Files folder_scene = {{"ruby.vue/", ""}, {"ruby.tpl", "$ #\r\n"}};
  Files names_taken = SCENE;
  for (int n = 0; n < 100; ++n)
    names_taken.emplace_back("kelvor" + std::to_string(100 + n).substr(1) + ".tmp", "");
  const Case cases[] = {
      {"a wildcard", SCENE, {"ruby", "-or*.bat"}, 1, RANGE + "Unable to open output file 'r*.bat'",
       {}, {},
       "\nkelvor: r*.bat: " + not_a_name},
      {"another", SCENE, {"ruby", "-oR?BY"}, 1, RANGE + "Unable to open output file 'R?BY.bat'",
       {}, {},
       "\nkelvor: R?BY.bat: " + not_a_name},
      {"a folder and an extension alone", SCENE, {"ruby", "-osub\\"}, 1,
       RANGE + "Unable to open output file 'sub\\.bat'", {}, {},
           "\nkelvor: sub\\.bat: " + not_a_name},
      {"the temporary file's own name", SCENE, {"ruby", "-okelvor00.tmp"}, 0,
       RANGE + "Output to: kelvor00.tmp\n",
       {{"kelvor00.tmp", WRITTEN}}},
      {"a folder as the animation, frames given", folder_scene, {"ruby", "-s0", "-e2"}, 0,
       RANGE + "Output to: ruby.bat\n", {{"ruby.bat", WRITTEN}}},
      {"and not given", folder_scene, {"ruby"}, 1, "\nNo start frame specified\n", {}, {},
       "kelvor: ruby.vue: Access denied; name the animation with -a, or give the frames with -s "
       "and -e\n"},
      {"every temporary name taken", names_taken, {"ruby"}, 1,
       RANGE + "Unable to open output file 'ruby.bat'",
       {{"ruby.bat", ABSENT}}, {},
       "\nkelvor: ruby.bat: every name for a new file beside it is taken (KELVOR00.TMP to "
       "KELVOR99.TMP)\n"},
  };
  check_cases(cases);
}

// The command tail is split as DOS C programs split it: spaces and tabs between arguments,
// double quotes around what goes together, the quotes themselves left out.
TEST(Dos, TheCommandTail) {
  const Case cases[] = {
      {"quotes are left out", SCENE, {"\"ruby\"", "-s\"1\"", "\"-e\"2"}, 0,
       "Generating frames 1 through 2\nOutput to: ruby.bat\n", {{"ruby.bat",
           "ruby 1\r\nruby 2\r\n"}}},
      {"and hold a space within one argument", SCENE, {"ruby", "\"-s1", "-e1\""}, 0,
       "Generating frames 1 through 2\nOutput to: ruby.bat\n", {{"ruby.bat",
           "ruby 1\r\nruby 2\r\n"}}},
  };
  check_cases(cases);
}

// What fits one segment: every frame number there is, a line longer than any buffer, the
// longest name, an animation that is empty or not text at all.
TEST(Dos, Limits) {
  std::string all_frames;
  for (int frame = 0; frame <= 32767; ++frame) {
    const std::string number = std::to_string(frame);
    all_frames += std::string(5 - number.size(), '0') + number + "\r\n";
  }
  std::string binary;
  for (int i = 0; i < 3 * 4096; ++i) binary += static_cast<char>(i * 7 % 256);
  const std::string long_line = std::string(3 * TEXT_BUFFER_SIZE, 'x') + "frame 9\r\n";
  std::string deep;  // 24 folders: with "ab.bat" after them, a name of 78 characters
  for (const char c : "123456789abcdefghijklmno"s) deep += "d"s + c + "/";
  const Case cases[] = {
      {"frames 0 to 32767", {{"ruby.tpl", "#\n"}}, {"ruby", "-s0", "-e32767"}, 0,
       "Generating frames 0 through 32767\nOutput to: ruby.bat\n", {{"ruby.bat", all_frames}}},
      {"a line longer than the buffers, then frame lines", {{"ruby.vue",
       long_line + "frame 3\r\n"}, {"ruby.tpl", "#"}},
       {"ruby"}, 0, "Generating frames 3 through 3\nOutput to: ruby.bat\n", {{"ruby.bat",
        "3\r\n"}}},
      {"an empty animation", {{"ruby.vue", ""}, {"ruby.tpl", "#"}}, {"ruby"}, 1,
       "\nNo start frame specified\n",
       {{"ruby.bat", ABSENT}}},
      {"an animation of every byte", {{"ruby.vue", binary}, {"ruby.tpl", "#"}}, {"ruby", "-s1"}, 1,
       "\nNo end frame specified\n", {{"ruby.bat", ABSENT}}},
      {"a name of 79 characters, deeper than DOS goes", SCENE, {"ruby", "-o" + deep + "ab"}, 1,
       RANGE + "Unable to open output file '" + deep + "ab.bat'", {}},
  };
  check_cases(cases);
}

// The batch file as the renderer's machine runs it: written by the DOS program, then run in
// the same DOS session with a renderer that is itself a batch file.
TEST(Dos, TheBatchFileRunsWhereItWasWritten) {
  const TempDir dir;
  std::filesystem::copy(KELVOR_EXAMPLES, dir.path());
  write_file(dir.file("render.bat"), ">>TRIED.TXT echo %2\r\n>%3 echo frame %2\r\n");
  write_file(dir.file("ruby03.tga"), "old\r\n");
  // The usage text's example line: frames 0 to 10, of which 03 was rendered before.
  ProgramRun run{dir.path(), {"ruby", "-aruby.vue", "-tani.tpl", "-oruby.bat", "-s0", "-e10"}};
  run.then = "CALL RUBY.BAT";
  const Outcome made = run_kelvor_all({run}).front();
  ASSERT_EQ(made.status, 0) << made.output;
  std::string tried;
  for (const char* frame : {"00", "01", "02", "04", "05", "06", "07", "08", "09", "10"}) {
    tried += frame + "\r\n"s;
    EXPECT_EQ(read_file(dir.file(host_name("RUBY"s + frame + ".TGA"))),
        "frame "s + frame + "\r\n") << frame;
  }
  EXPECT_EQ(read_file(dir.file(host_name("TRIED.TXT"))), tried);
  EXPECT_EQ(read_file(dir.file("ruby03.tga")), "old\r\n");
}

// A full disk shows on DOS as a write that takes fewer bytes than it was given. The run fails,
// the batch file keeps its bytes and no temporary file is left: on drive D:, a tmpfs of
// 64 KiB, which only root may mount.
TEST(Dos, AFullDriveKeepsTheBatchFile) {
  const TempDir dir;
  const TempDir drive;  // apart from the run's folder, which the session takes in
  const std::string disk = drive.file("disk");
  std::filesystem::create_directory(disk);
  if (mount("kelvor-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a full drive needs a small tmpfs, which only root may mount";
  const std::string old = "rem my own batch file\r\n";
  write_file(dir.file("ruby.tpl"), "render $.vue # $#.tga\r\n");
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "over an old batch file" : "no batch file before");
    if (before) write_file(disk + "/RUBY.BAT", old);
    ProgramRun run{dir.path(), {"ruby", "-s0", "-e3000", "-oD:ruby"}};
    run.drive_d = disk;
    const Outcome made = run_kelvor_all({run}).front();
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.output,
              host_line_ends(std::string(BANNER) +
                             "Generating frames 0 through 3000\nOutput to: D:ruby.bat\n"
                             "\nUnable to write output file 'D:ruby.bat'\n"));
    EXPECT_EQ(made.errors, host_line_ends("kelvor: D:ruby.bat: Disk full\n"));
    EXPECT_EQ(names_in(disk), before ? std::set<std::string>{"RUBY.BAT"} : std::set<std::string>{});
    if (before) {
      EXPECT_EQ(read_file(disk + "/RUBY.BAT"), old);
      std::filesystem::remove(disk + "/RUBY.BAT");
    }
  }
  umount(disk.c_str());
}

// Ctrl-C while the batch file is written ends the run with status 1, and leaves the batch
// file that was there as it was, with no temporary file beside it.
TEST(Dos, CtrlCKeepsTheBatchFile) {
  const TempDir dir;
  const std::string old = "rem my own batch file\r\n";
  write_file(dir.file("ruby.tpl"), "render $.vue # $#.tga\r\n");
  write_file(dir.file("ruby.bat"), old);
  ProgramRun run{dir.path(), {"ruby", "-s0", "-e3000"}};
  run.break_at_write = 1;  // of two: the batch file goes out 60 KiB at a time
  const Outcome made = run_kelvor_all({run}).front();
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.output, host_line_ends(std::string(BANNER) +
                                        "Generating frames 0 through 3000\nOutput to: ruby.bat\n"));
  EXPECT_EQ(made.errors,
            host_line_ends("kelvor: ruby.bat: interrupted (Ctrl-C); left as it was\n"));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"ruby.bat", "ruby.tpl"}));
  EXPECT_EQ(read_file(dir.file("ruby.bat")), old);
}
