/*
 * Tests the command-line code: upcase_ascii, the two extension helpers, and parse_command_line,
 * both for the RunSettings it returns and for the text it prints when it ends the run. The tables
 * of cases each print their input when a check fails. A parse that returns goes through parse,
 * which requires standard output to stay empty. A parse that ends the run is a death test:
 * send_output_to_errors is called first, and the whole text the dying process wrote must equal the
 * expected message, with exit status 1.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/host.h"
#include "common/messages.h"
#include "run_program.h"

namespace {

/// Runs parse_command_line over `args`; the program's name is added in front.
RunSettings parse_arguments(std::vector<std::string> args) {
  // parse_command_line reads only the arguments after argv[0], so every case needs this name in
  // front.
  args.insert(args.begin(), "kelvor");
  // The pointers point into the strings of `args`, which live until the call returns; data() gives
  // a writable char* for each.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // As in a real argv, a null pointer follows the last argument, but argc leaves it out.
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(args.size()), argv.data());
}

/// Runs parse_command_line over `args` and checks that it printed nothing.
RunSettings parse(std::vector<std::string> args) {
  // A parse that succeeds must not print; the banner is main's job, not parse_command_line's.
  testing::internal::CaptureStdout();
  const RunSettings settings = parse_arguments(std::move(args));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  return settings;
}

/// The message for a file name too long, naming it.
std::string too_long(const std::string& name) {
  // 79 is the limit the overflow tests probe: 75 characters plus ".vue" fit, one more does not.
  return "\nFile name too long (at most 79 characters): '" + name + "'\n";
}

/// `name` with its extension removed (`extension` empty) or `extension` added when missing.
std::string apply_extension(const std::string& name, const char* extension) {
  // The buffer is zeroed and the copy stops one byte short, so it always ends in a null, even for
  // a name that is too long.
  char buffer[NAME_BUFFER_SIZE] = {};
  name.copy(buffer, sizeof buffer - 1);
  // An empty extension selects removal, so one table covers both helpers.
  if (*extension == '\0')
    remove_extension(buffer);
  else
    add_missing_extension(buffer, extension);
  return buffer;
}

}  // namespace

TEST(UpcaseAscii, FoldsOnlyLowerCaseLetters) {
  const struct {
    char in, out;
  } cases[] = {{'a', 'A'}, {'p', 'P'}, {'z', 'Z'}, {'A', 'A'}, {'`', '`'}, {'{', '{'},
               {'0', '0'}, {'\0', '\0'}, {'\xe4', '\xe4'}, {'\xfa', '\xfa'}};
  // The backquote and '{' lie just outside 'a' to 'z', and bytes above 0x7F must stay unchanged.
  // The byte is printed as a number because it may not print as a character.
  for (const auto& c : cases) EXPECT_EQ(upcase_ascii(c.in), c.out) << int(c.in);
}

// Both slash kinds and a drive colon end a folder part. So "c:\\my.dir\\ruby" keeps its folder's
// dot, and "dir/" has an empty last part that gets ".vue". ".ruby" loses everything because its
// first dot is at the start.
TEST(Extensions, ActOnTheLastPartOnly) {
  const struct {
    const char* name;
    const char* extension;  // empty: removed
    const char* expected;
  } cases[] = {
      {"ruby", "vue", "ruby.vue"},
      {"ruby.xyz", "", "ruby"},
      {"ruby.v2.vue", "", "ruby"},  // from the first dot on
      {"ruby.v2.vue", "bat", "ruby.v2.vue"},
      {"out.txt", "bat", "out.txt"},
      {"out.", "bat", "out."},
      {"ruby", "", "ruby"},
      {".ruby", "", ""},
      {".\\ruby", "", ".\\ruby"},
      {".\\ruby", "tpl", ".\\ruby.tpl"},
      {"c:\\my.dir\\ruby", "", "c:\\my.dir\\ruby"},
      {"c:\\my.dir\\ruby.x", "", "c:\\my.dir\\ruby"},
      {"..\\out\\ruby", "bat", "..\\out\\ruby.bat"},
      {"../out/ruby", "bat", "../out/ruby.bat"},
      {"a.b/c.d\\e", "vue", "a.b/c.d\\e.vue"},
      {"c:ruby.x", "", "c:ruby"},
      {"c:ruby", "vue", "c:ruby.vue"},
      {"dir/", "vue", "dir/.vue"},
      {"a.b/", "", "a.b/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(apply_extension(c.name, c.extension), c.expected)
        << c.name << " + '" << c.extension << "'";
}

TEST(Extensions, FailRatherThanOverflow) {
  // 75 + 4 = 79 characters fit exactly; the 76-character case below makes 80 and must end the run.
  const std::string fits(75, 'n');  // 75 + ".vue" = 79 characters
  EXPECT_EQ(apply_extension(fits, "vue"), fits + ".vue");
  EXPECT_EQ(apply_extension(fits + ".x", ""), fits);
  // The message names the whole result that would not fit, extension included.
  EXPECT_EXIT((send_output_to_errors(), apply_extension(fits + "n", "vue")),
              testing::ExitedWithCode(1), testing::Eq(too_long(fits + "n.vue")));
  EXPECT_EXIT((send_output_to_errors(), apply_extension(std::string(79, 'n'), "tpl")),
              testing::ExitedWithCode(1), testing::Eq(too_long(std::string(79, 'n') + ".tpl")));
}

// -1 for start or end means no frame was given, and the step defaults to 1. Option letters ignore
// case, and '/' acts as '-'. Values wrap at 65536: 70000 gives 70000 - 65536 = 4464, and 65536
// gives 0. A step of 0, -3 or 40000 leaves 1. An empty -o restores the made name, but an empty -s
// keeps 5. A non-numeric value gives 0.
TEST(ParseCommandLine, DerivesNamesAndReadsOptions) {
  const struct {
    std::vector<std::string> args;
    const char *base, *animation, *templ, *output;
    int start, end, step;
  } cases[] = {
      {{"ruby"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"ruby.xyz"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"ruby.v2.vue"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"ruby", "-oout"}, "ruby", "ruby.vue", "ruby.tpl", "out.bat", -1, -1, 1},
      {{"ruby", "-oout.txt"}, "ruby", "ruby.vue", "ruby.tpl", "out.txt", -1, -1, 1},
      {{"ruby", "-o"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"ruby", "-oout", "-o"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"ruby", "-tani", "-aruby.vue"}, "ruby", "ruby.vue", "ani.tpl", "ruby.bat", -1, -1, 1},
      {{"-Aa.v", "/Tt", "-Oo", "ruby"}, "ruby", "a.v", "t.tpl", "o.bat", -1, -1, 1},
      {{"-s0", "-e10", "ruby"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", 0, 10, 1},
      {{"ruby", "/s5"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", 5, -1, 1},
      {{"ruby", "-S5", "/E7", "/P3"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", 5, 7, 3},
      {{"ruby", "-s5", "-s", "-e", "-p"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", 5, -1, 1},
      {{"ruby", "-s1", "-s2"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", 2, -1, 1},
      {{"ruby", "-sabc", "-e-4"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", 0, -4, 1},
      {{"ruby", "-s70000", "-e65536"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", 4464, 0, 1},
      {{"ruby", "-p0"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"ruby", "-p-3"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"ruby", "-p40000"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{".\\ruby"}, ".\\ruby", ".\\ruby.vue", ".\\ruby.tpl", ".\\ruby.bat", -1, -1, 1},
      {{"c:\\my.dir\\ruby"}, "c:\\my.dir\\ruby", "c:\\my.dir\\ruby.vue", "c:\\my.dir\\ruby.tpl",
       "c:\\my.dir\\ruby.bat", -1, -1, 1},
      {{"ruby", "-o..\\out\\ruby"}, "ruby", "ruby.vue", "ruby.tpl", "..\\out\\ruby.bat", -1, -1, 1},
      {{".ruby", "ruby"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"ab/", "dir/.ruby", "C:", "ruby"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
      {{"", "ruby"}, "ruby", "ruby.vue", "ruby.tpl", "ruby.bat", -1, -1, 1},
  };
  for (const auto& c : cases) {
    const RunSettings s = parse(c.args);
    const std::string where = testing::PrintToString(c.args);
    EXPECT_STREQ(s.base_name, c.base) << where;
    EXPECT_STREQ(s.animation_path, c.animation) << where;
    EXPECT_STREQ(s.template_path, c.templ) << where;
    EXPECT_STREQ(s.output_path, c.output) << where;
    EXPECT_EQ(s.start_frame, c.start) << where;
    EXPECT_EQ(s.end_frame, c.end) << where;
    EXPECT_EQ(s.frame_step, c.step) << where;
  }
}

// Only a name given with a value counts; a later empty "-a" drops an earlier "-aa" back to the
// made name.
TEST(ParseCommandLine, MarksTheNamesGivenRatherThanMade) {
  const struct {
    std::vector<std::string> args;
    bool animation, templ, output;
  } cases[] = {
      {{"ruby"}, false, false, false},
      {{"ruby", "-aa", "-tt", "-oo"}, true, true, true},
      {{"/Aruby.vue", "ruby"}, true, false, false},
      {{"ruby", "/tT"}, false, true, false},
      {{"ruby", "-aa", "-a", "-o", "-oo"}, false, false, true},  // an empty value: made
  };
  for (const auto& c : cases) {
    const RunSettings s = parse(c.args);
    const std::string where = testing::PrintToString(c.args);
    EXPECT_EQ(s.animation_named, c.animation) << where;
    EXPECT_EQ(s.template_named, c.templ) << where;
    EXPECT_EQ(s.output_named, c.output) << where;
  }
}

// 75 characters plus ".tpl" or ".bat" make 79, the longest name that fits.
TEST(ParseCommandLine, NamesOfUpTo79CharactersFit) {
  const std::string name(75, 'r');
  const std::string animation = std::string(75, 'a') + ".abc";
  const RunSettings s = parse({name, "-a" + animation, "-o" + std::string(75, 'o')});
  EXPECT_EQ(s.base_name, name);
  EXPECT_EQ(s.animation_path, animation);
  EXPECT_EQ(s.template_path, name + ".tpl");
  EXPECT_EQ(s.output_path, std::string(75, 'o') + ".bat");
}

TEST(ParseCommandLine, EndsTheRunOnBadArguments) {
  using namespace std::literals;
  // The s suffix makes these std::string literals, so "+" concatenates them, and the embedded "\0"
  // in the cases below stays part of the text.
  const std::string invalid_option_cause =
      "kelvor: without arguments kelvor prints its usage; for the manual, see "s +
      manual_location() + "\n";
  // A cause longer than a Cause holds is cut, and its line still ends.
  const std::string long_value(CAUSE_SIZE, '5');
  const std::string long_cause =
      "a value follows its letter without a space: -s" + long_value + ", not -s " + long_value;
  const struct {
    std::vector<std::string> args;
    // Each expected message covers the whole run from the first failure; for "-s 5" a hint about
    // the space follows the main message.
    std::string errors;  // standard output and standard error, as the run ends
  } cases[] = {
      {{"ruby", "-x5"}, "\nInvalid option -x\n" + invalid_option_cause},
      {{"ruby", "-"}, "\nInvalid option -\0\n"s + invalid_option_cause},
      {{"/"}, "\nInvalid option -\0\n"s + invalid_option_cause},
      {{"ruby", "other"}, "\nToo many file names specified.\n"},
      {{"ruby", "-s", "5"},
       "\nToo many file names specified.\nkelvor: a value follows its letter without a space: "
       "-s5, not -s 5\n"},
      {{"-o", "out", "ruby"},
       "\nToo many file names specified.\nkelvor: a value follows its letter without a space: "
       "-oout, not -o out\n"},
      {{"ruby", "-s", long_value},
       "\nToo many file names specified.\nkelvor: " + long_cause.substr(0, CAUSE_SIZE - 1) + "\n"},
      {{".ruby"}, "\nNo file name specified\n"},
      {{"ab/"}, "\nNo file name specified\n"},
      {{"dir/.ruby"}, "\nNo file name specified\n"},
      {{"C:"}, "\nNo file name specified\n"},
      {{"Z:\\"}, "\nNo file name specified\n"},
      {{"-s0"}, "\nNo file name specified\n"},
      {{std::string(80, 'r')}, too_long(std::string(80, 'r'))},
      // fits, but its .vue name does not
      {{std::string(76, 'r')}, too_long(std::string(76, 'r') + ".vue")},
      {{"ruby", "-a" + std::string(80, 'a')}, too_long(std::string(80, 'a'))},
      // fits, but not with .bat
      {{"ruby", "-o" + std::string(77, 'o')}, too_long(std::string(77, 'o') + ".bat")},
      {{"ruby", "-t" + std::string(5000, 't')}, too_long(std::string(100, 't') + "...")},
      {{"ruby", "-tstart" + std::string(5000, 't')},
       too_long("start" + std::string(95, 't') + "...")},
      // Of two names too long, the one reported: first the names given, in the order given,
      // then the names made from the scene name, then the extensions added to names given,
      // each time for the animation, the template and the batch file in that order.
      {{"ruby", "-t" + std::string(80, 't'), "-a" + std::string(80, 'a')},
       too_long(std::string(80, 't'))},
      {{std::string(80, 'r'), "-a" + std::string(80, 'a')}, too_long(std::string(80, 'r'))},
      {{std::string(76, 'r'), "-a" + std::string(77, 'a')},
       too_long(std::string(76, 'r') + ".tpl")},
      {{"ruby", "-o" + std::string(77, 'o'), "-a" + std::string(77, 'a')},
       too_long(std::string(77, 'a') + ".vue")},
  };
  // Each case runs in its own child process, so a parse that ends the run cannot end the test
  // binary.
  for (const auto& c : cases)
    EXPECT_EXIT((send_output_to_errors(), parse_arguments(c.args)), testing::ExitedWithCode(1),
                testing::Eq(c.errors))
        << testing::PrintToString(c.args);
  // With no arguments at all, the usage text is printed and the run still ends with status 1.
  EXPECT_EXIT((send_output_to_errors(), parse_arguments({})), testing::ExitedWithCode(1),
              testing::ContainsRegex("^Usage: kelvor inputfile"));
}
