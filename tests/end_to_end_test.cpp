// End-to-end: the built program run in a temporary folder, with its exit status, its
// standard output and the bytes of the files it leaves compared exactly.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_writer.h"
#include "run_program.h"
#include "run_table.h"
#include "test_files.h"

using namespace std::literals;

namespace {

// Compared byte for byte with what the program prints when it is run without arguments. Any change
// to the program's usage text must be copied here exactly, including spacing and blank lines.
const std::string USAGE =
    "Usage: kelvor inputfile [options]\n\n"
    "Options: -a<filename> - Specifies name of the 3ds animation (.vue) file\n"
    "         -t<filename> - Specifies name of the template (.tpl) file\n"
    "         -o<filename> - Specifies name of the output (.bat) file\n"
    "         -snnn        - Start animation at frame nnn\n"
    "         -ennn        - End animation at frame nnn\n"
    "         -pnnn        - Render every nnn'th frane\n"
    "\nex. kelvor ruby -aruby.vue -tani.tpl -oruby.bat -s0 -e10\n\n";

/// The cause given for an invalid option: where the usage and the manual are; and the
/// system's reason for a name that names no file.
#if defined(KELVOR_TEST_DOS)
const std::string SEE_THE_USAGE =
    "kelvor: without arguments kelvor prints its usage; for the manual, see README.TXT beside "
    "KELVOR.COM\n";
// The DOS text for a missing file. It is spliced into the expected causes of the animation cases
// in FrameRange.
const std::string NO_SUCH_FILE = "File not found";
#elif defined(_WIN32)
// Windows points at the README beside the executable. This branch defines no NO_SUCH_FILE, because
// every case that uses it is compiled only when _WIN32 is not defined.
const std::string SEE_THE_USAGE =
    "kelvor: without arguments kelvor prints its usage; for the manual, see README.txt beside "
    "kelvor.exe\n";
#else
// On other hosts the cause points at the manual page instead of a README file.
const std::string SEE_THE_USAGE =
    "kelvor: without arguments kelvor prints its usage; for the manual, see man kelvor\n";
// The reason the host gives for a name that names no file. It ends the "name the animation with
// -a" causes in FrameRange.
const std::string NO_SUCH_FILE = "No such file or directory";
#endif

/// The message for a file name too long, naming it.
std::string too_long(const std::string& name) {
  // The limit counts the name after any extension is added. 77 r's plus ".vue" is 81 and 76 o's
  // plus ".bat" is 80, so both are refused, while 79 passes (FileNames). Callers pass the name as
  // it should be shown. Names of up to 100 bytes appear whole. Longer ones appear as their first
  // 100 bytes, or fewer so that no UTF-8 character is split, followed by "...".
  return "\nFile name too long (at most 79 characters): '" + name + "'\n";
}

// An animation as 3ds writes it, frames 0 to 10.
const std::string RUBY_VUE = [] {
  // The text starts with a bare CR LF, so the first frame line follows a line end, and every line
  // ends in CR LF.
  std::string vue = "\r\n";
  // Eleven frames, 0 to 10. Each frame has a "frame n" line, a transform whose last value is n, a
  // second object whose quoted name contains "frame 99", and a camera line. FrameRange expects 0
  // through 10 from this text, so the "frame 99" inside a transform line must never be taken as a
  // frame line.
  for (int frame = 0; frame <= 10; ++frame)
    vue += "\r\nframe " + std::to_string(frame) +
           "\r\ntransform \"Ruby\" 1 0 0 0 1 0 0 0 1 0 0 " + std::to_string(frame) +
           "\r\ntransform \"frame 99\" 1 0 0 0 1 0 0 0 1 5 5 0"
           "\r\ncamera 0 -200 40 0 0 0 0 48\r\n";
  // The lambda runs once during static initialisation, and FileNames and FrameRange share its
  // result.
  return vue;
}();

}  // namespace

// These cases give arguments only; most create no files. Each expects status 1 and a message, and
// some also expect the cause text that follows it.
TEST(EndToEnd, CommandLine) {
  // An option is reported as '-' plus its letter, whatever was typed. "/?" shows "-?", "--help"
  // shows "--", and a lone "-" or "/" shows "-" followed by a NUL byte, which is why those strings
  // carry the s suffix. Parsing stops at the first unknown option, so "-q a b" never reaches the
  // second name. A value separated from its letter ("-s 5") becomes a second file name, and the
  // cause quotes the last such value. A name left empty once its extension is cut counts as no
  // name.
  const Case cases[] = {
      {"no arguments", {}, {}, 1, USAGE, {}},
      {"unknown option", {}, {"ruby", "-x5"}, 1, "\nInvalid option -x\n", {}, {}, SEE_THE_USAGE},
      {"asking for help", {}, {"--help"}, 1, "\nInvalid option --\n", {}, {}, SEE_THE_USAGE},
      {"asking for help the DOS way", {}, {"/?"}, 1, "\nInvalid option -?\n", {}, {},
       SEE_THE_USAGE},
      {"unknown option as typed", {}, {"ruby", "-X5"}, 1, "\nInvalid option -X\n", {}},
      {"lone dash", {}, {"ruby", "-"}, 1, "\nInvalid option -\0\n"s, {}},
      {"lone slash", {}, {"/"}, 1, "\nInvalid option -\0\n"s, {}},
      {"no look past an unknown option", {}, {"-q", "a", "b"}, 1, "\nInvalid option -q\n", {}},
      {"two file names", {}, {"ruby", "opal"}, 1, "\nToo many file names specified.\n", {}, {}, ""},
      {"a value apart from its letter", {}, {"ruby", "-s", "5"}, 1,
       "\nToo many file names specified.\n", {}, {},
       "kelvor: a value follows its letter without a space: -s5, not -s 5\n"},
      {"the last such value is named", {}, {"/A", "ruby.vue", "-e", "9", "ruby"}, 1,
       "\nToo many file names specified.\n", {}, {},
       "kelvor: a value follows its letter without a space: -e9, not -e 9\n"},
      {"no file name", {}, {"-s0", "-e3"}, 1, "\nNo file name specified\n", {}},
      {"name cut to nothing", {}, {".ruby"}, 1, "\nNo file name specified\n", {}},
      {"a folder without a name", {}, {"ab/"}, 1, "\nNo file name specified\n",
       {{"ab/.bat", ABSENT}}},
      {"a folder and a name cut to nothing", {{"dir/", ""}}, {"dir/.ruby", "-s0", "-e0"}, 1,
       "\nNo file name specified\n", {{"dir/.bat", ABSENT}}},
#ifdef _WIN32
      // Drives: the checks after the table look for a ".bat" at their roots.
      {"a drive without a name", {}, {"C:", "-s0", "-e0"}, 1, "\nNo file name specified\n", {}},
      {"a drive's root folder", {}, {"Z:\\", "-s0", "-e0"}, 1, "\nNo file name specified\n", {}},
#endif
      {"scene name too long", {}, {std::string(80, 'r') + ".vue"}, 1,
       too_long(std::string(80, 'r') + ".vue"), {}},
      {"animation name too long, shown cut", {}, {"ruby", "-a" + std::string(5000, 'a')}, 1,
       too_long(std::string(100, 'a') + "..."), {}},
      {"a name of 100 characters is shown whole", {},
       {"ruby", "-a" + std::string(96, 'a') + ".vue"}, 1,
       too_long(std::string(96, 'a') + ".vue"), {}},
      {"template name one byte too long, then another option", {{"ruby.vue", "frame 1\n"}},
       {"ruby", "-t" + std::string(81, 't'), "-oout.bat"}, 1, too_long(std::string(81, 't')),
       {{"out.bat", ABSENT}, {"ruby.bat", ABSENT}}},
      {"arguments arrive whole: spaces, quotes, backslashes, %", {{"ruby.tpl", "#"}},
       {"ruby", "-s1", "-e1", "-onone/a \"b\" %PATH% d\\\"e c\\\\"}, 1,
       "Generating frames 1 through 1\nUnable to open output file 'none/a \"b\" %PATH% d\\\"e "
       "c\\\\.bat'",
       {}},
      {"derived name too long", {}, {std::string(77, 'r'), "-s0", "-e1"}, 1,
       too_long(std::string(77, 'r') + ".vue"), {{std::string(77, 'r') + ".bat", ABSENT}}},
      {"output name too long with its extension", {{"ruby.tpl", "x"}},
       {"ruby", "-s0", "-e1", "-o" + std::string(76, 'o')}, 1,
       too_long(std::string(76, 'o') + ".bat"),
       {{std::string(76, 'o'), ABSENT}, {"ruby.bat", ABSENT}}},
  };
  // Among these cases, spaces, quotes, percent signs and backslashes reach the program unchanged.
  // The output lies under a folder "none" that is never created, so the open fails and the message
  // shows the name exactly as passed, with ".bat" added.
  check_cases(cases);
#ifdef _WIN32
  // Runs after the table, so a ".bat" left at either drive root by the two drive cases fails the
  // test and prints its path.
  for (const char* root : {"C:\\.bat", "Z:\\.bat"}) EXPECT_FALSE(file_exists(root)) << root;
#endif
}

TEST(EndToEnd, FileNames) {
  // A scene name's extension is replaced: "ruby.xyz" reads ruby.vue and writes ruby.bat. A dot
  // inside a folder name is not an extension. -o gains ".bat" only when it has none ("out" becomes
  // out.bat, "out.txt" is kept). $ is the scene name as typed, folder included ("sub.dir/ruby"),
  // and # is the frame. A name of exactly 79 characters passes whole. A first name cut to nothing
  // does not count, so a second name is accepted instead of giving "Too many file names".
  const Case cases[] = {
      {"extension replaced",
       {{"ruby.vue", RUBY_VUE}, {"ruby.tpl", "$ #\n"}},
       {"ruby.xyz", "-s3", "-e4"},
       0,
       "Generating frames 3 through 4\nOutput to: ruby.bat\n",
       {{"ruby.bat", "ruby 3\r\nruby 4\r\n"}}},
      {"options before the name, named files",
       {{"anim.v", "frame 1\nframe 2\n"}, {"ani.tpl", "#"}},
       {"-oout", "-aanim.v", "-tani", "ruby"},
       0,
       "Generating frames 1 through 2\nOutput to: out.bat\n",
       {{"out.bat", "1\r\n2\r\n"}, {"ruby.bat", ABSENT}}},
      {"output keeps its extension",
       {{"ruby.vue", "frame 1\n"}, {"ruby.tpl", "#"}},
       {"ruby", "-oout.txt"},
       0,
       "Generating frames 1 through 1\nOutput to: out.txt\n",
       {{"out.txt", "1\r\n"}}},
      {"dot in a folder name",
       {{"sub.dir/ruby.vue", "frame 7\n"}, {"sub.dir/ruby.tpl", "$#;$\n"}, {"out.d/", ""}},
       {"sub.dir/ruby", "-o./out.d/ruby"},
       0,
       "Generating frames 7 through 7\nOutput to: ./out.d/ruby.bat\n",
       {{"out.d/ruby.bat", "sub.dir/ruby7;sub.dir/ruby\r\n"}}},
      {"dot-backslash name",
       {{".\\ruby.vue", "frame 12\n"}, {".\\ruby.tpl", "$#"}},
       {".\\ruby"},
       0,
       "Generating frames 12 through 12\nOutput to: .\\ruby.bat\n",
       {{".\\ruby.bat", ".\\ruby12\r\n"}}},
      {"a name of 79 characters comes out whole",
       {{"t.tpl", "$"}},
       {std::string(79, 'n'), "-aa", "-tt", "-oo", "-s0", "-e0"},
       0,
       "Generating frames 0 through 0\nOutput to: o.bat\n",
       {{"o.bat", std::string(79, 'n') + "\r\n"}}},
      {"a name cut to nothing leaves room for another",
       {{"ruby.vue", "frame 1\n"}, {"ruby.tpl", "$"}},
       {".ruby", "ruby"},
       0,
       "Generating frames 1 through 1\nOutput to: ruby.bat\n",
       {{"ruby.bat", "ruby\r\n"}}},
  };
  check_cases(cases);
}

// Scenes saved from DOS have upper-case names (RUBY.VUE, RUBY.TPL). A name made from the
// scene name that names no file takes the name of the one file in its folder that has it in
// other letter case, as DOS and Windows find it, and the batch file's name follows the
// animation's; names given with -a, -t and -o are taken as given. Windows and DOS find the
// files themselves and write the batch file under the name made.
TEST(EndToEnd, NamesInOtherLetterCase) {
  // Frames 1 and 2 with DOS line ends, for the cases that bring their own files.
  const std::string vue = "frame 1\r\nframe 2\r\n";
  // A scene as saved from DOS, with both names in capitals. Its template "$ $#" fills to the typed
  // name, then that name joined with the frame.
  const Files dos_scene = {{"RUBY.VUE", vue}, {"RUBY.TPL", "$ $#\r\n"}};
#if defined(_WIN32) || defined(KELVOR_TEST_DOS)
  // On Windows and DOS the batch file takes the name made from the typed scene name, with ".bat"
  // in lower case. Typing "RUBY" gives "RUBY.bat".
  const std::string batch = "ruby.bat", typed_batch = "RUBY.bat", mixed_batch = "ruby.bat";
#else
  // Here the batch name follows the animation file that was found, in both stem and extension.
  // RUBY.VUE gives RUBY.BAT, and Ruby.Vue gives Ruby.Bat.
  const std::string batch = "RUBY.BAT", typed_batch = "RUBY.BAT", mixed_batch = "Ruby.Bat";
#endif
  // $ stays as typed even when the file is found in capitals ("ruby ruby1"), and a folder is kept
  // as typed. A template found in other letter case leaves the batch name as made. An exact match
  // wins over another letter case, so frame 1 is read, not 5. With several candidates none is
  // chosen, and the cause lists them in byte order, capitals first. Names given with -a or -t are
  // not searched. Only A to Z fold, so names that differ in a two-byte letter are not matched.
  const Case cases[] = {
      {"a scene saved from DOS; $ is the name as typed", dos_scene, {"ruby"}, 0,
       "Generating frames 1 through 2\nOutput to: " + batch + "\n",
       {{batch, "ruby ruby1\r\nruby ruby2\r\n"}}, {}, ""},
      {"its name typed in capitals", dos_scene, {"RUBY"}, 0,
       "Generating frames 1 through 2\nOutput to: " + typed_batch + "\n",
       {{typed_batch, "RUBY RUBY1\r\nRUBY RUBY2\r\n"}}},
      {"letter for letter", {{"Ruby.Vue", vue}, {"ruby.tpl", "#"}}, {"ruby"}, 0,
       "Generating frames 1 through 2\nOutput to: " + mixed_batch + "\n",
       {{mixed_batch, "1\r\n2\r\n"}}},
      {"in a folder, whose name is taken as typed",
       {{"scenes/RUBY.VUE", vue}, {"scenes/RUBY.TPL", "$\r\n"}}, {"scenes/ruby", "-e1"}, 0,
       "Generating frames 1 through 1\nOutput to: scenes/" + batch + "\n",
       {{"scenes/" + batch, "scenes/ruby\r\n"}}},
      {"the template alone: the batch file keeps the name made",
       {{"ruby.vue", vue}, {"RUBY.TPL", "#"}},
       {"ruby"}, 0, "Generating frames 1 through 2\nOutput to: ruby.bat\n",
       {{"ruby.bat", "1\r\n2\r\n"}}},
      {"a batch file named with -o keeps its name", dos_scene, {"ruby", "-oout"}, 0,
       "Generating frames 1 through 2\nOutput to: out.bat\n",
       {{"out.bat", "ruby ruby1\r\nruby ruby2\r\n"}}},
#if defined(_WIN32) || defined(KELVOR_TEST_DOS)
      {"Windows and DOS find names given in other letter case", dos_scene,
       {"ruby", "-aruby.vue", "-truby.tpl"}, 0,
       "Generating frames 1 through 2\nOutput to: ruby.bat\n",
       {{"ruby.bat", "ruby ruby1\r\nruby ruby2\r\n"}}},
#else
      {"a name that names a file is taken as it is",
       {{"ruby.vue", "frame 1\n"}, {"RUBY.VUE", "frame 5\n"}, {"ruby.tpl", "#"}}, {"ruby"}, 0,
       "Generating frames 1 through 1\nOutput to: ruby.bat\n", {{"ruby.bat", "1\r\n"}}},
      {"several files in other letter case: none is taken, all are named",
       {{"RUBY.VUE", vue}, {"Ruby.vue", vue}, {"ruby.tpl", "#"}}, {"ruby"}, 1,
       "\nNo start frame specified\n", {{"ruby.bat", ABSENT}, {"RUBY.BAT", ABSENT}}, {},
       "kelvor: ruby.vue: No such file or directory; in other letter case: RUBY.VUE and Ruby.vue; "
       "name one with -a, or give the frames with -s and -e\n"},
      {"three of them, in byte order",
       {{"ruby.vue", vue}, {"ruby.TPL", "#"}, {"RUBY.TPL", "#"}, {"Ruby.tpl", "#"}}, {"ruby"}, 1,
       "Generating frames 1 through 2\nUnable to open template file 'ruby.tpl'\n",
       {{"ruby.bat", ABSENT}}, {},
       "kelvor: ruby.tpl: No such file or directory; in other letter case: RUBY.TPL, Ruby.tpl and "
       "ruby.TPL; name one with -t\n"},
      {"an animation named with -a is taken as given", dos_scene, {"ruby", "-aruby.vue"}, 1,
       "\nNo start frame specified\n", {{"ruby.bat", ABSENT}, {"RUBY.BAT", ABSENT}}, {},
       "kelvor: ruby.vue: No such file or directory; in other letter case: RUBY.VUE; name one with "
       "-a, or give the frames with -s and -e\n"},
      {"and so is a template named with -t", dos_scene, {"ruby", "-truby"}, 1,
       "Generating frames 1 through 2\nUnable to open template file 'ruby.tpl'\n",
       {{"ruby.bat", ABSENT}, {"RUBY.BAT", ABSENT}}, {},
       "kelvor: ruby.tpl: No such file or directory; in other letter case: RUBY.TPL; name one with "
       "-t\n"},
      {"only A to Z have another case", {{"\xc3\x89.vue", vue}, {"\xc3\xa9.tpl", "#"}},
       {"\xc3\xa9"}, 1, "\nNo start frame specified\n", {{"\xc3\xa9.bat", ABSENT}}},
#endif
  };
  check_cases(cases);
}

TEST(EndToEnd, FrameRange) {
  // The frame lines are out of order. The range comes from the smallest and largest values, 2 and
  // 9, not from the first and last lines. The template "#," has no line end, so each copy gets CR
  // LF added.
  const Files files = {{"ruby.vue", "frame 5\r\nframe 2\r\nframe 9\r\n"}, {"ruby.tpl", "#,"}};
  // "/S7" shows that an option may follow a slash and be typed in capitals. -s-4 counts as not
  // given, so the first frame comes from the file. -p0 is taken as a step of 1, and no "every"
  // appears. A first frame after the last gives status 1 and no batch file. Numbers wrap modulo
  // 65536: 65537 becomes 1. A step that would carry 32760 past 32767 ends after 32760 instead of
  // wrapping. Negative frame lines count as present, so no missing-line cause appears.
  const Case cases[] = {
      {"range from the file", files, {"ruby"}, 0,
       "Generating frames 2 through 9\nOutput to: ruby.bat\n",
       {{"ruby.bat", "2,\r\n3,\r\n4,\r\n5,\r\n6,\r\n7,\r\n8,\r\n9,\r\n"}}},
      {"start given", files, {"ruby", "/S7"}, 0,
       "Generating frames 7 through 9\nOutput to: ruby.bat\n",
       {{"ruby.bat", "7,\r\n8,\r\n9,\r\n"}}},
      {"negative start counts as not given", files, {"ruby", "-s-4", "-e3"}, 0,
       "Generating frames 2 through 3\nOutput to: ruby.bat\n", {{"ruby.bat", "2,\r\n3,\r\n"}}},
      {"step", files, {"ruby", "-p3"}, 0,
       "Generating frames 2 through 9 (every 3 frames)\nOutput to: ruby.bat\n",
       {{"ruby.bat", "2,\r\n5,\r\n8,\r\n"}}},
      {"step below 1", files, {"ruby", "-p0", "-e3"}, 0,
       "Generating frames 2 through 3\nOutput to: ruby.bat\n", {{"ruby.bat", "2,\r\n3,\r\n"}}},
      {"first after last", files, {"ruby", "-s20"}, 1,
       "Generating frames 20 through 9\n\nNo frames generated.\n", {{"ruby.bat", ABSENT}}},
      {"no animation file", {{"ruby.tpl", "#,"}}, {"ruby", "-s0", "-e10", "-p4"}, 0,
       "Generating frames 0 through 10 (every 4 frames)\nOutput to: ruby.bat\n",
       {{"ruby.bat", "00,\r\n04,\r\n08,\r\n"}}},
      {"no frame lines", {{"ruby.vue", "camera 0 0 0\n"}, {"ruby.tpl", "#"}}, {"ruby"}, 1,
       "\nNo start frame specified\n", {{"ruby.bat", ABSENT}}, {},
       "kelvor: ruby.vue has no line that begins with \"frame\"; give the frames with -s and -e\n"},
      {"no end frame", {{"ruby.vue", "camera 0 0 0\n"}, {"ruby.tpl", "#"}}, {"ruby", "-s0"}, 1,
       "\nNo end frame specified\n", {{"ruby.bat", ABSENT}}, {},
       "kelvor: ruby.vue has no line that begins with \"frame\"; give the frames with -s and -e\n"},
      // A mistyped scene name: neither file exists, which the cause says first.
      {"a mistyped scene name", {{"ruby.vue", "frame 1\n"}, {"ruby.tpl", "#"}}, {"rbuy"}, 1,
       "\nNo start frame specified\n", {{"rbuy.bat", ABSENT}}, {},
       "kelvor: neither rbuy.vue nor rbuy.tpl exists: check the scene's name; to render without "
       "an animation, give the frames with -s and -e\n"},
      {"negative frames only: the lines are there", {{"ruby.vue", "frame -3\n"}, {"ruby.tpl", "#"}},
       {"ruby"}, 1,
       "\nNo start frame specified\n", {{"ruby.bat", ABSENT}}, {}, ""},
#ifndef _WIN32
      {"no animation, no range", {{"ruby.tpl", "#"}}, {"ruby", "-e5"}, 1,
       "\nNo start frame specified\n", {{"ruby.bat", ABSENT}}, {},
       "kelvor: ruby.vue: " + NO_SUCH_FILE +
           "; name the animation with -a, or give the frames with -s and -e\n"},
      {"a mistyped animation", {{"ruby.vue", "frame 1\n"}, {"ruby.tpl", "#"}},
       {"ruby", "-aruby.veu", "-s0"}, 1,
       "\nNo end frame specified\n", {{"ruby.bat", ABSENT}}, {},
       "kelvor: ruby.veu: " + NO_SUCH_FILE +
           "; name the animation with -a, or give the frames with -s and -e\n"},
#endif
      {"numbers wrap at 16 bits", {{"ruby.tpl", "#,"}}, {"ruby", "-s65537", "-e65538"}, 0,
       "Generating frames 1 through 2\nOutput to: ruby.bat\n", {{"ruby.bat", "1,\r\n2,\r\n"}}},
      {"last frames before 32768", {{"ruby.tpl", "#\n"}}, {"ruby", "-s32765", "-e32767", "-p2"}, 0,
       "Generating frames 32765 through 32767 (every 2 frames)\nOutput to: ruby.bat\n",
       {{"ruby.bat", "32765\r\n32767\r\n"}}},
      {"a step past 32767", {{"ruby.tpl", "#\n"}}, {"ruby", "-s32760", "-e32767", "-p40"}, 0,
       "Generating frames 32760 through 32767 (every 40 frames)\nOutput to: ruby.bat\n",
       {{"ruby.bat", "32760\r\n"}}},
      {"garbage around the frame lines",
       {{"ruby.vue",
         "\xff\xfe\0\x01\r\nframe 3\0junk\r\n\x80" "frame 1\r\nframe 4\x1a" "frame 50\r\n"s},
        {"ruby.tpl", "#"}},
       {"ruby"}, 0, "Generating frames 3 through 4\nOutput to: ruby.bat\n",
       {{"ruby.bat", "3\r\n4\r\n"}}},
      {"a real animation's shape", {{"ruby.vue", RUBY_VUE}, {"ruby.tpl", "#"}}, {"ruby"}, 0,
       "Generating frames 0 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", "00\r\n01\r\n02\r\n03\r\n04\r\n05\r\n06\r\n07\r\n08\r\n09\r\n10\r\n"}}},
  };
  // The garbage case shows that frame lines count only where a line begins. "frame 3\0junk" gives
  // 3, while "frame 1" after 0x80 and "frame 50" after 0x1A do not start a line, which leaves 3
  // through 4.
  check_cases(cases);
}

TEST(EndToEnd, BatchFile) {
  // Frames 0 and 10. # is padded with zeros to the digit count of the last frame. So 0 to 10 gives
  // 00, 04, 08, FrameRange's 2 to 9 gives 2 to 9 unpadded, and 7 to 120 gives 007.
  const std::string vue = "frame 0\nframe 10\n";
  // A template file larger than the copy, and one of which the copy holds two.
  const std::string beyond_copy(TEMPLATE_COPY_SIZE + 1, 'x');
  // Used with frames 6 to 10: five copies of it exceed the copy's size, so they cannot all go out
  // in one write.
  const std::string third_of_copy(TEMPLATE_COPY_SIZE / 3, 'x');
  // In "longname", $# is cut to "longna00" so that name and frame fit 8 characters, while "ruby09"
  // fits uncut. A line feed becomes CR LF, a lone carriage return is dropped, and CR LF counts as
  // one line end. Every copy ends with CR LF even when the template lacks a final line feed. 0x1A
  // ends the template text. NUL and 0xFF are copied as they are. A leading byte-order mark is
  // dropped.
  const Case cases[] = {
      {"markers, DOS line ends",
       {{"longname.vue", vue}, {"longname.tpl", "render $.vue #\r\ncopy $#.tga f:\\$#.tga\r\n"}},
       {"longname", "-p4"}, 0,
       "Generating frames 0 through 10 (every 4 frames)\nOutput to: longname.bat\n",
       {{"longname.bat",
         "render longname.vue 00\r\ncopy longna00.tga f:\\longna00.tga\r\n"
         "render longname.vue 04\r\ncopy longna04.tga f:\\longna04.tga\r\n"
         "render longname.vue 08\r\ncopy longna08.tga f:\\longna08.tga\r\n"}}},
      {"an existing batch file is replaced",
       {{"ruby.vue", vue}, {"ruby.tpl", "#\n"}, {"ruby.bat", "old\r\n"}},
       {"ruby", "-e1"}, 0, "Generating frames 0 through 1\nOutput to: ruby.bat\n",
       {{"ruby.bat", "0\r\n1\r\n"}}},
      {"line feeds become CR LF", {{"ruby.vue", vue}, {"ruby.tpl", "a\nb\n"}}, {"ruby", "-e1"}, 0,
       "Generating frames 0 through 1\nOutput to: ruby.bat\n",
       {{"ruby.bat", "a\r\nb\r\na\r\nb\r\n"}}},
      // Every copy ends a line, so that no command or label runs into the next copy.
      {"a template without a final line feed", {{"ruby.vue", vue}, {"ruby.tpl", "a#"}},
       {"ruby", "-s1", "-e3"}, 0,
       "Generating frames 1 through 3\nOutput to: ruby.bat\n", {{"ruby.bat", "a1\r\na2\r\na3\r\n"}},
       {}, ""},
      {"one copy of it", {{"ruby.vue", vue}, {"ruby.tpl", "x\n\ny"}}, {"ruby", "-s1", "-e1"}, 0,
       "Generating frames 1 through 1\nOutput to: ruby.bat\n", {{"ruby.bat", "x\r\n\r\ny\r\n"}}},
      {"a CR LF end is a line feed", {{"ruby.vue", vue}, {"ruby.tpl", "x#\r\n\x1a"}},
       {"ruby", "-s1", "-e2"}, 0,
       "Generating frames 1 through 2\nOutput to: ruby.bat\n", {{"ruby.bat", "x1\r\nx2\r\n"}}},
      {"the text cut at 0x1A", {{"ruby.vue", vue}, {"ruby.tpl", "a\nb\x1a\n#"}},
       {"ruby", "-s1", "-e2"}, 0,
       "Generating frames 1 through 2\nOutput to: ruby.bat\n",
       {{"ruby.bat", "a\r\nb\r\na\r\nb\r\n"}}},
      {"a template of carriage returns alone", {{"ruby.vue", vue}, {"ruby.tpl", "\r\r\r"}},
       {"ruby"}, 0,
       "Generating frames 0 through 10\nOutput to: ruby.bat\n", {{"ruby.bat", ""}}},
      {"empty template", {{"ruby.vue", vue}, {"ruby.tpl", ""}}, {"ruby"}, 0,
       "Generating frames 0 through 10\nOutput to: ruby.bat\n", {{"ruby.bat", ""}}},
      {"NUL and 0xFF copied, 0x1A ends each copy",
       {{"ruby.vue", vue}, {"ruby.tpl", "a\0\xff#\r\n\x1a$ never\r\n"s}}, {"ruby", "-s9"}, 0,
       "Generating frames 9 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", "a\0\xff" "09\r\na\0\xff" "10\r\n"s}}},
      {"a template too big to prepare is read for every frame",
       {{"ruby.vue", vue}, {"ruby.tpl", beyond_copy + "$#\n"}}, {"ruby", "-s9"}, 0,
       "Generating frames 9 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", beyond_copy + "ruby09\r\n" + beyond_copy +
                         "ruby10\r\n"}}},
      {"and each of its copies ends a line too",
       {{"ruby.vue", vue}, {"ruby.tpl", beyond_copy + "$#"}}, {"ruby", "-s9"}, 0,
       "Generating frames 9 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", beyond_copy + "ruby09\r\n" + beyond_copy + "ruby10\r\n"}}},
      {"so is one with too many frame numbers",
       {{"ruby.vue", vue}, {"ruby.tpl", [] {
           // 70,000 "$#" lines, more than 65535 markers. The expected file needs every one of them
           // filled in both copies.
           std::string t;
           for (int i = 0; i < 70000; ++i) t += "$#\n";
           return t;
         }()}},
       {"ruby", "-s9"}, 0, "Generating frames 9 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", [] {
           // 70,000 lines of "ruby09", then 70,000 of "ruby10", each ending in CR LF because the
           // template's line feeds are rewritten.
           std::string bat;
           for (const char* frame : {"09", "10"})
             for (int i = 0; i < 70000; ++i) bat += "ruby"s + frame + "\r\n";
           return bat;
         }()}}},
      // A byte-order mark, as Notepad may save one, would run into the first command.
      {"a byte-order mark at the start is dropped",
       {{"ruby.vue", vue}, {"ruby.tpl", "\xEF\xBB\xBFif exist $#.tga goto s#\r\n:s#\r\n"}},
       {"ruby", "-s9"}, 0, "Generating frames 9 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", "if exist ruby09.tga goto s09\r\n:s09\r\n"
                     "if exist ruby10.tga goto s10\r\n:s10\r\n"}}},
      {"and from every copy of a template read for every frame",
       {{"ruby.vue", vue}, {"ruby.tpl", "\xEF\xBB\xBF" + beyond_copy + "$#\n"}}, {"ruby", "-s9"}, 0,
       "Generating frames 9 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", beyond_copy + "ruby09\r\n" + beyond_copy + "ruby10\r\n"}}},
      {"copies written as many at a time as the copy has room for",
       {{"ruby.vue", vue}, {"ruby.tpl", third_of_copy + "#\n"}}, {"ruby", "-s6", "-p1"}, 0,
       "Generating frames 6 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", [&] {
           // Five copies, each made of the template's x's, the two-digit frame and CR LF.
           std::string bat;
           for (const char* frame : {"06", "07", "08", "09", "10"})
             bat += third_of_copy + frame + "\r\n";
           return bat;
         }()}}},
      {"one frame number more than a prepared copy places, then one byte",
       {{"ruby.vue", vue}, {"ruby.tpl", std::string(TEMPLATE_COPY_FRAMES + 1, '#') + "x"}},
       {"ruby", "-s9"}, 0, "Generating frames 9 through 10\nOutput to: ruby.bat\n",
       {{"ruby.bat", [] {
           // Each copy repeats the frame TEMPLATE_COPY_FRAMES + 1 times, one more than a prepared
           // copy places. Then comes "x" and an added CR LF, since the template ends without a
           // line feed.
           std::string bat;
           for (const char* frame : {"09", "10"}) {
             for (std::size_t i = 0; i < TEMPLATE_COPY_FRAMES + 1; ++i) bat += frame;
             bat += "x\r\n";
           }
           return bat;
         }()}}},
      {"a folder in the name is kept whole by $#",
       {{"anim\\longname.vue", vue}, {"anim\\longname.tpl", "$#|$\n"}},
       {"anim\\longname", "-s7", "-e120", "-p50"}, 0,
       "Generating frames 7 through 120 (every 50 frames)\nOutput to: anim\\longname.bat\n",
       {{"anim\\longname.bat",
         "anim\\longn007|anim\\longname\r\nanim\\longn057|anim\\longname\r\n"
         "anim\\longn107|anim\\longname\r\n"}}},
#ifndef _WIN32
      // Here ':' and '\\' are ordinary characters of one file name; on Windows a real drive.
      {"so are a drive and a folder",
       {{"c:\\anim\\longname.vue", vue}, {"c:\\anim\\longname.tpl", "$#|$\n"}},
       {"c:\\anim\\longname", "-s7", "-e120", "-p50"}, 0,
       "Generating frames 7 through 120 (every 50 frames)\nOutput to: c:\\anim\\longname.bat\n",
       {{"c:\\anim\\longname.bat",
         "c:\\anim\\longn007|c:\\anim\\longname\r\nc:\\anim\\longn057|c:\\anim\\longname\r\n"
         "c:\\anim\\longn107|c:\\anim\\longname\r\n"}}},
#endif
  };
  // In the anim case $# keeps the folder whole and cuts only the last part: "longn" plus three
  // digits makes 8. For frames 7 to 120 with step 50 the frames are 007, 057 and 107.
  check_cases(cases);
}

#ifndef _WIN32
// Names are bytes here and reach the batch file as they are; when they are UTF-8, no
// character is ever cut in half, in the batch file or in a message.
TEST(EndToEnd, WholeCharactersOfUtf8Names) {
  // The last frame, 100, has three digits, so $# leaves room for five bytes of the name. Two
  // two-byte characters (4 bytes) fit, and a third would make 6. The name that is not UTF-8 keeps
  // exactly five bytes.
  const std::string vue = "frame 7\nframe 100\n";
  // In the four-byte case "a" plus one character is 5 bytes, and with -e10 the frames take two
  // digits, giving 7 bytes, which is uncut. A name too long is cut before the first character that
  // would pass 100 bytes, so 99 a's end without the two-byte letter.
  const Case cases[] = {
      {"$# keeps whole UTF-8 characters", {{"éééé.vue", vue}, {"éééé.tpl", "[$#]\n"}},
       {"éééé", "-p93"}, 0,
       "Generating frames 7 through 100 (every 93 frames)\nOutput to: éééé.bat\n",
       {{"éééé.bat", "[\xc3\xa9\xc3\xa9" "007]\r\n[\xc3\xa9\xc3\xa9" "100]\r\n"}}},
      {"and a four-byte one", {{"a\xf0\x9d\x92\x9c.vue", vue}, {"a\xf0\x9d\x92\x9c.tpl", "$#"}},
       {"a\xf0\x9d\x92\x9c", "-e10"}, 0,
       "Generating frames 7 through 10\nOutput to: a\xf0\x9d\x92\x9c.bat\n",
       {{"a\xf0\x9d\x92\x9c.bat",
         "a\xf0\x9d\x92\x9c" "07\r\na\xf0\x9d\x92\x9c" "08\r\n"
         "a\xf0\x9d\x92\x9c" "09\r\na\xf0\x9d\x92\x9c" "10\r\n"}}},
      {"whatever its folder's name is", {{"d\xff/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.tpl", "$#\n"}},
       {"d\xff/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "-s0", "-e100", "-p100"}, 0,
       "Generating frames 0 through 100 (every 100 frames)\nOutput to: "
       "d\xff/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.bat\n",
       {{"d\xff/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.bat",
         "d\xff/\xc3\xa9\xc3\xa9" "000\r\nd\xff/\xc3\xa9\xc3\xa9" "100\r\n"}}},
      {"a name that is not UTF-8 is cut between bytes", {{"\xe9\xe9\xe9\xe9\xe9\xe9.tpl", "$#"}},
       {"\xe9\xe9\xe9\xe9\xe9\xe9", "-s7", "-e100", "-p100"}, 0,
       "Generating frames 7 through 100 (every 100 frames)\nOutput to: "
       "\xe9\xe9\xe9\xe9\xe9\xe9.bat\n",
       {{"\xe9\xe9\xe9\xe9\xe9\xe9.bat", "\xe9\xe9\xe9\xe9\xe9" "007\r\n"}}},
      {"an option letter is shown whole", {}, {"ruby", "-é5"}, 1, "\nInvalid option -é\n", {}},
      {"or as the byte typed", {}, {"ruby", "-\xe9" "5"}, 1, "\nInvalid option -\xe9\n", {}},
      {"a name too long is shown cut between characters", {},
       {"ruby", "-a" + std::string(99, 'a') + "éb"}, 1,
       too_long(std::string(99, 'a') + "..."), {}},
  };
  check_cases(cases);
}
#endif

#ifdef _WIN32
// Arguments arrive as UTF-16 and are held as UTF-8. A surrogate without its pair has no
// UTF-8 form: taken, it would become U+FFFD and name another file, so the run ends before
// it writes anything. The runner passes ED A0 80 to ED BF BF as that surrogate alone.
TEST(EndToEnd, ArgumentsThatAreNotUnicode) {
  // A high half; followed by anything but a low half it stands alone.
  const std::string high = "\xED\xA0\x80";  // U+D800
  const std::string low = "\xED\xB0\x81";   // U+DC01
  // Arguments are counted from 1, so a scene name given first is argument 1. The half is shown as
  // four hex digits.
  const auto refused = [](int argument, const char* unit) {
    return "\nArgument " + std::to_string(argument) + " is not valid Unicode: U+" + unit +
           " stands without its pair\n";
  };
  const Files scene = {{"ruby.vue", "frame 4\n"}, {"ruby.tpl", "#"}};
  // Only the first argument at fault is named, even when a later one is also bad. A low half
  // before a high one is reported as the low half. Halves split across two arguments each stand
  // alone. Joined in one argument, they form the character that names the animation, and the run
  // succeeds.
  const Case cases[] = {
      {"in the output's name", scene, {"ruby", "-ox" + high + "y"}, 1, refused(2, "D800"), {}},
      {"in the animation's name", scene, {"ruby", "-aa" + low}, 1, refused(2, "DC01"), {}},
      {"in the scene name", scene, {"x" + high, "-s0", "-e0"}, 1, refused(1, "D800"), {}},
      {"a low half before a high one is no pair; the first argument at fault is named", scene,
       {"ruby", "-o" + low + high, "-t" + high}, 1, refused(2, "DC01"), {}},
      {"the halves of U+1D49C in two arguments", scene,
       {"ruby", "-ta\xED\xA0\xB5", "-o\xED\xB2\x9C"}, 1, refused(2, "D835"), {}},
      {"the halves of U+1D49C together are that character",
       {{"\xF0\x9D\x92\x9C.vue", "frame 4\n"}, {"ruby.tpl", "#"}},
       {"ruby", "-a\xED\xA0\xB5\xED\xB2\x9C"}, 0,
       "Generating frames 4 through 4\nOutput to: ruby.bat\n", {{"ruby.bat", "4\r\n"}}},
  };
  check_cases(cases);
}

// Names are counted in characters, and the name buffers hold 79 of four bytes each. The
// folder keeps each part of the name within what the host's file system takes.
TEST(EndToEnd, NamesOfFourByteCharacters) {
  // Builds count copies of one four-byte character, so a name's byte count is four times its
  // character count.
  const auto script_a = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xF0\x9D\x92\x9C";  // U+1D49C
    return text;
  };
  // 39 characters plus '/', which is 40 of the 79.
  const std::string folder = script_a(39) + "/";
  // 40 + 37 + 1 + 1 = 79 characters, exactly the limit. At 310 bytes it shows that the limit
  // counts characters, not bytes.
  const std::string name79 = folder + script_a(37) + "." + script_a(1);  // 310 bytes
  // 80 characters, one over the limit.
  const std::string name80 = folder + script_a(38) + "." + script_a(1);  // 314 bytes
  // The entry ending in '/' provides the folder the output is written into.
  const Files files = {{"ruby.tpl", "#"}, {folder, ""}};
  // The expected standard output shows each of these characters as one '?', so the expected text
  // has one '?' per character.
  const auto shown = [](int count) { return std::string(static_cast<std::size_t>(count), '?'); };
  // The third case types 40 + 39 = 79 characters, but the ".bat" that is added makes 83, which is
  // refused.
  const Case cases[] = {
      {"79 characters", files, {"ruby", "-s3", "-e3", "-o" + name79}, 0,
       "Generating frames 3 through 3\nOutput to: " + shown(39) + "/" + shown(37) + "." + shown(1) +
           "\n",
       {{name79, "3\r\n"}}},
      {"80 characters", files, {"ruby", "-s3", "-e3", "-o" + name80}, 1,
       too_long(shown(39) + "/" + shown(38) + "." + shown(1)), {}},
      {"79 characters and the extension added", files,
       {"ruby", "-s3", "-e3", "-o" + folder + script_a(39)}, 1,
       too_long(shown(39) + "/" + shown(39) + ".bat"), {}},
  };
  check_cases(cases);
}
#endif

TEST(EndToEnd, SeveralMachinesShareTheFramesOfOneBatchFile) {
  // With the step p, machine k of n writes every (n * p)-th frame from first + k * p into its
  // own batch file (-s<first + k*p> -p<n*p> -o<scene>k); together they hold exactly the
  // copies of the one batch file made with -p<p>, each once, with the same frame numbers.
  const TempDir dir;
  // The last frame is 120, so # takes three digits. The template line becomes "render ruby.vue 003
  // ruby003.tga".
  write_files(dir, {{"ruby.vue", "frame 3\nframe 120\n"}, {"ruby.tpl", "render $.vue # $#.tga\n"}});
  // getline splits at the line feed and leaves the CR at each line's end. A multiset keeps
  // duplicates, so a frame written twice, or missing, changes the comparison.
  const auto copies = [&](const std::string& name) {
    std::multiset<std::string> lines;
    std::istringstream batch(read_file(dir.file(host_name(name))));
    for (std::string line; std::getline(batch, line);) lines.insert(line);
    return lines;
  };
  // Frames 3 to 120 with step p give (120 - 3) / p + 1 lines. Step 2 gives 58 + 1 = 59, step 7
  // gives 16 + 1 = 17.
  const struct {
    int step;
    std::size_t frames;  // from 3 to 120
  } steps[] = {{1, 118}, {2, 59}, {3, 40}, {7, 17}};
  const int machine_counts[] = {2, 3, 5};
  // Every run first, all in one go; the batch files' names fit DOS's 8 characters.
  const auto machine_name = [](int step, int machines, int k) {
    std::ostringstream name;  // "s" + std::to_string(step): a false -Wrestrict in GCC 12 (mingw)
    name << 's' << step << 'n' << machines << 'k' << k;
    return name.str();
  };
  // Per step there is one single run plus 2 + 3 + 5 machine runs, which is 11 in all, or 44 for
  // the four steps.
  std::vector<ProgramRun> runs;
  for (const auto& s : steps) {
    // No -s or -e, so the single run takes 3 to 120 from the file and writes "one<p>.bat".
    runs.push_back(
        {dir.path(), {"ruby", "-p" + std::to_string(s.step), "-oone" + std::to_string(s.step)}});
    // Machine k starts at 3 + k*p and steps by n*p, with its end taken from the file. For p = 2, n
    // = 3 and k = 1 it writes 5, 11, 17 and onward.
    for (const int machines : machine_counts)
      for (int k = 0; k < machines; ++k)
        runs.push_back({dir.path(),
                        {"ruby", "-s" + std::to_string(3 + k * s.step),
                         "-p" + std::to_string(machines * s.step),
                         "-o" + machine_name(s.step, machines, k)}});
  }
  // Every run finishes before any batch file is read. A failing run prints its output.
  for (const Outcome& run : run_kelvor_all(runs)) EXPECT_EQ(run.status, 0) << run.output;

  for (const auto& s : steps) {
    // The frame count checks the range read from the file.
    const std::multiset<std::string> single = copies("one" + std::to_string(s.step) + ".bat");
    EXPECT_EQ(single.size(), s.frames) << "step " << s.step;
    // Frame 3 appears once, padded to three digits because the last frame is 120.
    EXPECT_EQ(single.count("render ruby.vue 003 ruby003.tga\r"), 1u) << "step " << s.step;
    for (const int machines : machine_counts) {
      std::multiset<std::string> shared;
      for (int k = 0; k < machines; ++k)
        shared.merge(copies(machine_name(s.step, machines, k) + ".bat"));
      EXPECT_EQ(shared, single) << machines << " machines, step " << s.step;
    }
  }
}

TEST(EndToEnd, ExampleScene) {
  // The example scene as shipped, run as the README and the usage text show it. Its
  // templates are DOS text, so a copy is the template with the markers filled in.
  const auto filled = [](const std::string& text, const std::string& frame) {
    std::string copy;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "$#") == 0) {
        copy += "ruby" + frame;
        // Skips the '#' of the pair already filled.
        ++i;
      } else {
        copy += text[i] == '$' ? "ruby" : text[i] == '#' ? frame : std::string(1, text[i]);
      }
    }
    return copy;
  };
  const struct {
    std::vector<std::string> args;
    const char* template_name;
    std::string range;
    int first, last, step;
  } cases[] = {
      {{"ruby", "-p2"}, "ruby.tpl", "Generating frames 0 through 30 (every 2 frames)\n", 0, 30, 2},
      {{"ruby", "-aruby.vue", "-tani.tpl", "-oruby.bat", "-s0", "-e10"}, "ani.tpl",
       "Generating frames 0 through 10\n", 0, 10, 1},
  };
  for (const auto& c : cases) {
    // Names the arguments in any failure within this case.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const TempDir dir;
    // Copies the example folder's contents into the temporary folder, so ruby.bat is written
    // there.
    std::filesystem::copy(KELVOR_EXAMPLES, dir.path());
    const std::string text = read_file(dir.file(c.template_name));
    // Because the template ends in CR LF, each copy is exactly filled(text), and the expected file
    // is their concatenation.
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << c.template_name << " is DOS text";
    const Outcome run = run_kelvor(dir.path(), c.args);
    EXPECT_EQ(run.status, 0);
    // Standard output is the banner, the range and the output name, with line ends as the host
    // writes them.
    EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) + c.range + "Output to: ruby.bat\n"));
    std::string expected;
    // A single 0 pads frames below 10, which gives two digits. The last frames, 30 and 10, have
    // two digits.
    for (int frame = c.first; frame <= c.last; frame += c.step)
      expected += filled(text, std::string(frame < 10 ? "0" : "") + std::to_string(frame));
    EXPECT_EQ(read_file(dir.file("ruby.bat")), expected);
  }
  // The README's and the manual's example: frame 4 of ruby.tpl.
  const TempDir dir;
  std::filesystem::copy(KELVOR_EXAMPLES, dir.path());
  // -e30 makes # two digits wide, and -p30 leaves only frame 4 between 4 and 30.
  ASSERT_EQ(run_kelvor(dir.path(), {"ruby", "-s4", "-e30", "-p30"}).status, 0);
  EXPECT_EQ(read_file(dir.file("ruby.bat")),
            "rem ruby, frame 04\r\nif exist ruby04.tga goto skip04\r\ncall render ruby.vue 04 "
            "ruby04.tga\r\n"
            ":skip04\r\n");
}

TEST(EndToEnd, RealAnimation) {
  const std::string sample = sample_animation();
  if (sample.empty()) GTEST_SKIP() << "KELVOR_SAMPLE_ANIMATION names no animation";
  const TempDir dir;
  // The copy takes an upper-case name, as a scene saved from DOS would have.
  std::filesystem::copy_file(sample, dir.file("MIKKO.VUE"));
  write_file(dir.file("MIKKO.TPL"), "$#\r\n");
  // The scene name's ".VUE" is replaced, so the batch file is MIKKO.bat. -a and -t name both
  // files, so no search in other letter case takes place.
  const Outcome run = run_kelvor(dir.path(), {"MIKKO.VUE", "-aMIKKO.VUE", "-tMIKKO.TPL", "-p10"});
  EXPECT_EQ(run.status, 0);
  // These expectations require the sample's frame lines to span 0 to 30.
  EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) +
                            "Generating frames 0 through 30 (every 10 frames)\nOutput to: "
                            "MIKKO.bat\n"));
  // "$#" gives MIKKO plus two digits, 7 characters, uncut.
  EXPECT_EQ(read_file(dir.file(host_name("MIKKO.bat"))),
            "MIKKO00\r\nMIKKO10\r\nMIKKO20\r\nMIKKO30\r\n");
}
