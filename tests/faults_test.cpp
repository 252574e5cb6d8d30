// End-to-end under hostile conditions: files that are links, pipes, devices, folders or
// huge, and outputs that cannot be written. Each run must end with its message and status,
// leave its inputs as they were and write no file but the batch file it names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "run_program.h"
#include "run_table.h"
#include "test_files.h"

using namespace std::literals;

namespace {

const std::string VUE = "frame 0\r\nframe 2\r\n";
const std::string TPL = "$ #\r\n";
const Files SCENE = {{"ruby.vue", VUE}, {"ruby.tpl", TPL}};
const std::string RANGE = "Generating frames 0 through 2\n";

#ifndef _WIN32
/// Files this process and its children write are cut at `bytes` while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    const rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

std::function<void(const TempDir&)> link_to(std::string target, std::string name) {
  return [=](const TempDir& dir) { ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0); };
}
#endif

}  // namespace

TEST(Faults, OutputIsAnInput) {
  const std::string tpl_refused = RANGE + "\nOutput file 'ruby.tpl' is the template file 'ruby.tpl'\n";
  std::vector<Case> faults = {
      {"output named as the template", SCENE, {"ruby", "-oruby.tpl"}, 1, tpl_refused, {}},
      {"output named as the animation", SCENE, {"ruby", "-oruby.vue"}, 1,
       RANGE + "\nOutput file 'ruby.vue' is the animation file 'ruby.vue'\n", {}},
      {"another spelling", SCENE, {"ruby", "-o./ruby.tpl"}, 1,
       RANGE + "\nOutput file './ruby.tpl' is the template file 'ruby.tpl'\n", {}},
      {"through a folder and back", {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"sub/", ""}},
       {"ruby", "-osub/../ruby.vue"}, 1,
       RANGE + "\nOutput file 'sub/../ruby.vue' is the animation file 'ruby.vue'\n", {}},
      {"the template given in a folder", {{"in/ruby.vue", VUE}, {"in/ani.tpl", TPL}},
       {"in/ruby", "-tin/ani", "-oin//./ani.tpl"}, 1,
       RANGE + "\nOutput file 'in//./ani.tpl' is the template file 'in/ani.tpl'\n", {}},
      {"a different file is fine", SCENE, {"ruby", "-oruby.tp"}, 0,
       RANGE + "Output to: ruby.tp\n", {{"ruby.tp", "ruby 0\r\nruby 1\r\nruby 2\r\n"}}},
#ifndef _WIN32
      {"a symbolic link to the template", SCENE, {"ruby", "-olink"}, 1,
       RANGE + "\nOutput file 'link.bat' is the template file 'ruby.tpl'\n", {},
       link_to("ruby.tpl", "link.bat")},
      {"a linked folder", SCENE, {"ruby", "-ohere/ruby.vue"}, 1,
       RANGE + "\nOutput file 'here/ruby.vue' is the animation file 'ruby.vue'\n", {}, link_to(".", "here")},
      {"a hard link to the animation", SCENE, {"ruby", "-ohard"}, 1,
       RANGE + "\nOutput file 'hard.bat' is the animation file 'ruby.vue'\n", {},
       [](const TempDir& dir) { ASSERT_EQ(link(dir.file("ruby.vue").c_str(), dir.file("hard.bat").c_str()), 0); }},
      {"a dangling link is written through", SCENE, {"ruby"}, 0, RANGE + "Output to: ruby.bat\n",
       {{"new.txt", "ruby 0\r\nruby 1\r\nruby 2\r\n"}}, link_to("new.txt", "ruby.bat")},
#endif
  };
  for (const auto& f : faults) check_case(f);
}

TEST(Faults, MissingFilesAndFoldersInTheWay) {
  const std::string vue = "frame 1\nframe 2\n";
  const Case cases[] = {
      {"template missing", {{"ruby.vue", vue}}, {"ruby"}, 1,
       "Generating frames 1 through 2\nUnable to open template file 'ruby.tpl'\n", {{"ruby.bat", ABSENT}}},
      {"a typo in the template's name leaves a good batch file as it was",
       {{"ruby.vue", vue}, {"ruby.tpl", "#\n"}, {"ruby.bat", "1\r\n2\r\n"}}, {"ruby", "-tnosuch"}, 1,
       "Generating frames 1 through 2\nUnable to open template file 'nosuch.tpl'\n",
       {{"ruby.bat", "1\r\n2\r\n"}}},
      {"output is a folder", {{"ruby.vue", vue}, {"ruby.tpl", "#"}, {"ruby.bat/", ""}}, {"ruby"}, 1,
       "Generating frames 1 through 2\nUnable to open output file 'ruby.bat'", {}},
      {"animation is a folder", {{"ruby.vue/", ""}, {"ruby.tpl", "#"}}, {"ruby", "-s1", "-e2"}, 0,
       "Generating frames 1 through 2\nOutput to: ruby.bat\n", {{"ruby.bat", "1\r\n2\r\n"}}},
  };
  for (const auto& c : cases) check_case(c);
}

TEST(Faults, AFullDiskIsAFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full, a device that is always full";
#else
  const std::string big_template(3 * 64 * 1024, 'x');
  for (const std::string& template_bytes : {std::string("#\n"), big_template}) {
    const TempDir dir;
    write_file(dir.file("ruby.tpl"), template_bytes);
    ASSERT_EQ(symlink("/dev/full", dir.file("full.bat").c_str()), 0);
    const Outcome run = run_kelvor(dir.path(), {"ruby", "-s0", "-e3", "-ofull"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(BANNER) +
                              "Generating frames 0 through 3\nOutput to: full.bat\n"
                              "\nUnable to write output file 'full.bat'\n");
  }
#endif
}

TEST(Faults, TemplateThatIsNotAFile) {
#ifdef _WIN32
  // A pipe server of this process, waiting for the program to connect.
  const std::string pipe =
      "\\\\.\\pipe\\kelvor-test-" + std::to_string(GetCurrentProcessId()) + ".tpl";
  const std::unique_ptr<void, decltype(&CloseHandle)> server(
      CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES,
                       0, 0, 0, nullptr),
      &CloseHandle);
  ASSERT_NE(server.get(), INVALID_HANDLE_VALUE) << GetLastError();
  const Files kept = {{"ruby.vue", VUE}, {"keep.bat", "kept\r\n"}};
#endif
  std::vector<Case> faults = {
      {"a folder", {{"ruby.vue", VUE}, {"ruby.tpl/", ""}}, {"ruby"}, 1,
       RANGE + "\nUnable to read template file 'ruby.tpl' (a folder)\n", {{"ruby.bat", ABSENT}}},
#ifdef _WIN32
      // A device name is a device with any extension; its attributes say "a file", its
      // handle does not.
      {"a device's name", kept, {"ruby", "-taux", "-okeep"}, 1,
       RANGE + "\nUnable to read template file 'aux.tpl' (a device)\n", {}},
      {"the null device", kept, {"ruby", "-tNUL", "-okeep"}, 1,
       RANGE + "\nUnable to read template file 'NUL.tpl' (a device)\n", {}},
      {"a named pipe", kept, {"ruby", "-t" + pipe, "-okeep"}, 1,
       RANGE + "\nUnable to read template file '" + pipe + "' (a pipe)\n", {}},
#else
      // Opening a pipe waits for a writer, and it could not be read again for the next frame.
      {"a pipe", {{"ruby.vue", VUE}}, {"ruby"}, 1,
       RANGE + "\nUnable to read template file 'ruby.tpl' (a pipe)\n", {{"ruby.bat", ABSENT}},
       [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("ruby.tpl").c_str(), 0600), 0); }},
      {"a link to a pipe", {{"ruby.vue", VUE}}, {"ruby"}, 1,
       RANGE + "\nUnable to read template file 'ruby.tpl' (a pipe)\n", {{"ruby.bat", ABSENT}},
       [](const TempDir& dir) {
         ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
         ASSERT_EQ(symlink("pipe", dir.file("ruby.tpl").c_str()), 0);
       }},
      // A device gives no same text every time: /dev/zero would fill the disk.
      {"a link to a device that never ends", {{"ruby.vue", VUE}, {"ruby.bat", "kept\r\n"}}, {"ruby"}, 1,
       RANGE + "\nUnable to read template file 'ruby.tpl' (a device)\n", {},
       link_to("/dev/zero", "ruby.tpl")},
      {"the null device", {{"ruby.vue", VUE}}, {"ruby"}, 1,
       RANGE + "\nUnable to read template file 'ruby.tpl' (a device)\n", {{"ruby.bat", ABSENT}},
       link_to("/dev/null", "ruby.tpl")},
#endif
  };
#ifndef _WIN32
  // Were a device taken, the batch file would grow until this limit ends the run.
  const FileSizeLimit limit(1024 * 1024);
#endif
  for (const auto& f : faults) check_case(f);
}

#ifndef _WIN32
TEST(Faults, UnwritableAndUnreadable) {
  std::vector<Case> faults = {
      {"the output folder is missing", SCENE, {"ruby", "-onone/ruby"}, 1,
       RANGE + "Unable to open output file 'none/ruby.bat'", {}},
#ifdef __linux__
      // No one, root included, may create a file in /proc.
      {"a folder no one may write in", SCENE, {"ruby", "-o/proc/kelvor"}, 1,
       RANGE + "Unable to open output file '/proc/kelvor.bat'", {}},
#endif

  };
  // Permissions do not hold root back; as another user they are the plain way to test.
  if (geteuid() != 0) {
    faults.push_back({"a folder without write permission", {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"ro/", ""}},
                      {"ruby", "-oro/ruby"}, 1, RANGE + "Unable to open output file 'ro/ruby.bat'", {},
                      [](const TempDir& dir) { chmod(dir.file("ro").c_str(), 0555); }});
    faults.push_back({"an unreadable template", SCENE, {"ruby"}, 1,
                      RANGE + "Unable to open template file 'ruby.tpl'\n", {{"ruby.bat", ABSENT}},
                      [](const TempDir& dir) { chmod(dir.file("ruby.tpl").c_str(), 0); }});
    faults.push_back({"an unreadable animation", SCENE, {"ruby"}, 1, "\nNo start frame specified\n", {},
                      [](const TempDir& dir) { chmod(dir.file("ruby.vue").c_str(), 0); }});
  }
  for (const auto& f : faults) check_case(f);
}
#endif

TEST(Faults, VeryLongLines) {
  // A 1 MB line is read in pieces of 255 bytes; a piece that begins with "frame" counts.
  const std::string long_line(255 * 4000, 'x');
  const std::string long_template = [] {
    std::string t;
    for (int i = 0; i < 2000; ++i) t += std::string(500, 'a') + "$#";
    return t;
  }();
  const std::string long_expansion = [] {
    std::string t;
    for (int i = 0; i < 2000; ++i) t += std::string(500, 'a') + "ruby3";
    return t + "\r\n";
  }();
  std::vector<Case> faults = {
      {"a frame line after a long one", {{"ruby.vue", long_line + "\nframe 3\n"}, {"ruby.tpl", "#"}},
       {"ruby"}, 0, "Generating frames 3 through 3\nOutput to: ruby.bat\n", {{"ruby.bat", "3\r\n"}}},
      {"a piece of a long line that begins with frame",
       {{"ruby.vue", long_line + "frame 7\nframe 3\n"}, {"ruby.tpl", "#"}}, {"ruby"}, 0,
       "Generating frames 3 through 7\nOutput to: ruby.bat\n", {{"ruby.bat", "3\r\n4\r\n5\r\n6\r\n7\r\n"}}},
      {"a long template line full of markers", {{"ruby.vue", "frame 3\n"}, {"ruby.tpl", long_template}},
       {"ruby"}, 0, "Generating frames 3 through 3\nOutput to: ruby.bat\n", {{"ruby.bat", long_expansion}}},
  };
  for (const auto& f : faults) check_case(f);
}

#ifndef _WIN32
TEST(Faults, LargeFilesInConstantMemory) {
  // Far larger than any buffer, yet small enough for the suite; README.md gives a measure
  // with files of 300 MB. Nothing here holds a whole file in memory, so that the memory
  // this process hands on to its child does not hide the program's.
  constexpr long ANIMATION_LINES = 1'500'000;  // 64 MB
  constexpr long TEMPLATE_LINES = 1'500'000;   // 33 MB, written twice
  const std::string transform = "transform \"Ruby\" 1 0 0 0 1 0 0 0 1 0 0 0\r\n";
  const TempDir dir;
  {
    std::ofstream vue(dir.file("big.vue"), std::ios::binary);
    for (long i = 0; i < ANIMATION_LINES; ++i) vue << "frame " << i % 1000 + 5 << "\r\n" << transform;
    std::ofstream tpl(dir.file("big.tpl"), std::ios::binary);
    for (long i = 0; i < TEMPLATE_LINES; ++i) tpl << "render $.vue # $#.tga\r\n";
    ASSERT_TRUE(vue && tpl);
  }
  const Outcome run = run_kelvor(dir.path(), {"big", "-s500", "-p504"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) +
                            "Generating frames 500 through 1004 (every 504 frames)\nOutput to: big.bat\n"));

  std::ifstream batch(dir.file("big.bat"), std::ios::binary);
  long mismatches = 0;
  std::string line;
  for (const char* frame : {"0500", "1004"}) {
    const std::string expected = "render big.vue "s + frame + " big" + frame + ".tga\r";
    for (long i = 0; i < TEMPLATE_LINES; ++i)
      if (!std::getline(batch, line) || line != expected) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_FALSE(std::getline(batch, line)) << "more lines than copies";

  // A child counts the memory of this process when it was started as its own, so this
  // process must be small: alone, as ctest runs each test, not after tests that held
  // megabytes which the C library keeps, nor under a sanitizer.
  long pages = 0;
  long resident_pages = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident_pages;
  if (resident_pages * sysconf(_SC_PAGESIZE) > 16L * 1024 * 1024)
    GTEST_SKIP() << "the memory is not measured: this process holds "
                 << resident_pages * sysconf(_SC_PAGESIZE) / 1024
                 << " KiB, which the program would seem to use; run this test alone";
  rusage children{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  const long peak_kilobytes = children.ru_maxrss;  // the largest of all runs of this process
  EXPECT_LT(peak_kilobytes, 32 * 1024) << "the program's memory grew with its files";
}
#endif
