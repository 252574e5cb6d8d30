// End-to-end under hostile conditions: files that are links, pipes, devices, folders or
// huge, and outputs that cannot be written. Each run must end with its message and status,
// leave its inputs as they were and write no file but the batch file it names.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include "batch/batch_writer.h"
#include "run_program.h"
#include "run_table.h"
#include "test_files.h"

using namespace std::literals;

namespace {

const std::string VUE = "frame 0\r\nframe 2\r\n";
const std::string TPL = "$ #\r\n";
const Files SCENE = {{"ruby.vue", VUE}, {"ruby.tpl", TPL}};
const std::string RANGE = "Generating frames 0 through 2\n";

// The system's reasons, as standard error gives them.
#ifdef _WIN32
const std::string NO_SUCH_FILE = "File not found";
const std::optional<std::string> IS_A_FOLDER = std::nullopt;  // the reason Windows gives varies
#else
const std::string NO_SUCH_FILE = "No such file or directory";
const std::optional<std::string> IS_A_FOLDER = "\nkelvor: ruby.bat: Is a directory\n";
#endif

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

/// Prepares a case: a socket named `name`, which nothing listens on any more.
std::function<void(const TempDir&)> socket_at(std::string name) {
  return [=](const TempDir& dir) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir.file(name);
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(listener);
  };
}
#endif

}  // namespace

TEST(Faults, OutputIsAnInput) {
  const std::string tpl_refused =
      RANGE + "\nOutput file 'ruby.tpl' is the template file 'ruby.tpl'\n";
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
       RANGE + "\nOutput file 'here/ruby.vue' is the animation file 'ruby.vue'\n", {},
       link_to(".", "here")},
      {"a hard link to the animation", SCENE, {"ruby", "-ohard"}, 1,
       RANGE + "\nOutput file 'hard.bat' is the animation file 'ruby.vue'\n", {},
       [](const TempDir& dir) {
         ASSERT_EQ(link(dir.file("ruby.vue").c_str(), dir.file("hard.bat").c_str()), 0);
       }},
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
       "Generating frames 1 through 2\nUnable to open template file 'ruby.tpl'\n",
       {{"ruby.bat", ABSENT}}, {},
       "kelvor: ruby.tpl: " + NO_SUCH_FILE + "\n"},
      {"a typo in the template's name leaves a good batch file as it was",
       {{"ruby.vue", vue}, {"ruby.tpl", "#\n"}, {"ruby.bat", "1\r\n2\r\n"}}, {"ruby", "-tnosuch"},
       1,
       "Generating frames 1 through 2\nUnable to open template file 'nosuch.tpl'\n",
       {{"ruby.bat", "1\r\n2\r\n"}}},
      {"output is a folder", {{"ruby.vue", vue}, {"ruby.tpl", "#"}, {"ruby.bat/", ""}}, {"ruby"}, 1,
       "Generating frames 1 through 2\nUnable to open output file 'ruby.bat'", {}, {}, IS_A_FOLDER},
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
    EXPECT_EQ(run.errors, "kelvor: full.bat: No space left on device\n");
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
       RANGE + "\nUnable to read template file 'ruby.tpl' (a folder)\n", {{"ruby.bat", ABSENT}}, {},
       ""},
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
      {"a link to a device that never ends", {{"ruby.vue", VUE}, {"ruby.bat", "kept\r\n"}},
       {"ruby"}, 1,
       RANGE + "\nUnable to read template file 'ruby.tpl' (a device)\n", {},
       link_to("/dev/zero", "ruby.tpl")},
      {"the null device", {{"ruby.vue", VUE}}, {"ruby"}, 1,
       RANGE + "\nUnable to read template file 'ruby.tpl' (a device)\n", {{"ruby.bat", ABSENT}},
       link_to("/dev/null", "ruby.tpl")},
      // No one opens a socket: the system would say "No such device or address".
      {"a socket", {{"ruby.vue", VUE}}, {"ruby"}, 1,
       RANGE + "\nUnable to read template file 'ruby.tpl' (a socket)\n", {{"ruby.bat", ABSENT}},
       socket_at("ruby.tpl"), ""},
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
       RANGE + "Unable to open output file 'none/ruby.bat'", {}, {},
       "\nkelvor: none/ruby.bat: No such file or directory\n"},
#ifdef __linux__
      // No one, root included, may create a file in /proc.
      {"a folder no one may write in", SCENE, {"ruby", "-o/proc/kelvor"}, 1,
       RANGE + "Unable to open output file '/proc/kelvor.bat'", {}, {},
       "\nkelvor: /proc/kelvor.bat: No such file or directory\n"},
      // A regular file whose every read fails: the memory of the process that reads it, from
      // address 0, which it does not have. The batch file it was to replace keeps its bytes.
      {"a template whose read fails", {{"ruby.vue", VUE}, {"ruby.bat", "mine\r\n"}}, {"ruby"}, 1,
       RANGE + "Output to: ruby.bat\n\nUnable to read template file 'ruby.tpl'\n", {},
       link_to("/proc/self/mem", "ruby.tpl"), "kelvor: ruby.tpl: Input/output error\n"},
#endif

  };
  // Permissions do not hold root back; as another user they are the plain way to test.
  if (geteuid() != 0) {
    faults.push_back({"a folder without write permission",
                      {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"ro/", ""}},
                      {"ruby", "-oro/ruby"}, 1, RANGE + "Unable to open output file 'ro/ruby.bat'",
                      {},
                      [](const TempDir& dir) { chmod(dir.file("ro").c_str(), 0555); },
                      "\nkelvor: ro/ruby.bat: Permission denied\n"});
    faults.push_back({"a read-only batch file stays as it was",
                      {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"ruby.bat", "mine\r\n"}},
                      {"ruby"}, 1, RANGE + "Unable to open output file 'ruby.bat'", {},
                      [](const TempDir& dir) { chmod(dir.file("ruby.bat").c_str(), 0444); },
                      "\nkelvor: ruby.bat: Permission denied\n"});
    // No new file can be made beside it: it is written in place, as it may be.
    faults.push_back({"a batch file in a folder without write permission",
                      {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"ro/ruby.bat", "mine\r\n"}},
                      {"ruby", "-oro/ruby"}, 0, RANGE + "Output to: ro/ruby.bat\n",
                      {{"ro/ruby.bat", "ruby 0\r\nruby 1\r\nruby 2\r\n"}},
                      [](const TempDir& dir) { chmod(dir.file("ro").c_str(), 0555); }, "",
                      // so that the folder and the file in it can be removed
                      [](const TempDir& dir) { chmod(dir.file("ro").c_str(), 0755); }});
    faults.push_back({"an unreadable template", SCENE, {"ruby"}, 1,
                      RANGE + "Unable to open template file 'ruby.tpl'\n", {{"ruby.bat", ABSENT}},
                      [](const TempDir& dir) { chmod(dir.file("ruby.tpl").c_str(), 0); },
                      "kelvor: ruby.tpl: Permission denied\n"});
    faults.push_back({"an unreadable animation", SCENE, {"ruby"}, 1,
                      "\nNo start frame specified\n", {},
                      [](const TempDir& dir) { chmod(dir.file("ruby.vue").c_str(), 0); },
                      "kelvor: ruby.vue: Permission denied; name the animation with -a, or give "
                      "the frames with -s and -e\n"});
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
      {"a frame line after a long one",
       {{"ruby.vue", long_line + "\nframe 3\n"}, {"ruby.tpl", "#"}},
       {"ruby"}, 0, "Generating frames 3 through 3\nOutput to: ruby.bat\n",
       {{"ruby.bat", "3\r\n"}}},
      {"a piece of a long line that begins with frame",
       {{"ruby.vue", long_line + "frame 7\nframe 3\n"}, {"ruby.tpl", "#"}}, {"ruby"}, 0,
       "Generating frames 3 through 7\nOutput to: ruby.bat\n",
       {{"ruby.bat", "3\r\n4\r\n5\r\n6\r\n7\r\n"}}},
      {"a long template line full of markers",
       {{"ruby.vue", "frame 3\n"}, {"ruby.tpl", long_template}},
       {"ruby"}, 0, "Generating frames 3 through 3\nOutput to: ruby.bat\n",
       {{"ruby.bat", long_expansion}}},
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
    for (long i = 0; i < ANIMATION_LINES; ++i)
      vue << "frame " << i % 1000 + 5 << "\r\n" << transform;
    std::ofstream tpl(dir.file("big.tpl"), std::ios::binary);
    for (long i = 0; i < TEMPLATE_LINES; ++i) tpl << "render $.vue # $#.tga\r\n";
    ASSERT_TRUE(vue && tpl);
  }
  const Outcome run = run_kelvor(dir.path(), {"big", "-s500", "-p504"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, host_line_ends(std::string(BANNER) +
                            "Generating frames 500 through 1004 (every 504 frames)\nOutput to: "
                            "big.bat\n"));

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

#ifndef _WIN32
namespace {

/// The permission bits of `path`, or of the link itself with `link`.
mode_t mode_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

bool is_link(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

const std::string BATCH = "ruby 0\r\nruby 1\r\nruby 2\r\n";
const Files SCENE_AND_BATCH = {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"ruby.bat", "old\r\n"}};

/// The file number of `path`, links followed: the same number after a run means that the
/// batch file is the same file, copied into rather than replaced.
ino_t inode_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

/// The names in `dir`, not in its folders.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename());
  return names;
}

/// All that can still be read from `descriptor`, from its start when it is a file.
std::string read_from(int descriptor) {
  std::string text;
  char block[4096];
  const auto read_more = [&] {
    const off_t at = static_cast<off_t>(text.size());
    ssize_t size = pread(descriptor, block, sizeof block, at);
    if (size < 0 && errno == ESPIPE) size = read(descriptor, block, sizeof block);  // a pipe
    if (size > 0) text.append(block, static_cast<std::size_t>(size));
    return size > 0;
  };
  while (read_more()) {
  }
  return text;
}

/// A mount on `target` while it lives, when this process may mount: only root may.
class Mount {
 public:
  Mount(const char* source, const std::string& target, const char* type, unsigned long flags,
        const std::string& options = "")
      : target_(target),
        mounted_(mount(source, target.c_str(), type, flags, options.c_str()) == 0) {}
  ~Mount() {
    if (mounted_) umount(target_.c_str());
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string target_;
  bool mounted_;
};

/// A tmpfs of `kilobytes`, with `options` if any (",nr_inodes=8"), on the new folder
/// `folder`: a small disk.
Mount small_disk(const std::string& folder, int kilobytes, const std::string& options = "") {
  std::filesystem::create_directory(folder);
  return Mount("kelvor-test", folder, "tmpfs", 0,
               "size=" + std::to_string(kilobytes) + "k" + options);
}

/// Sets the umask while it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

const std::string FRAME_WORK = "render $.vue # $#.tga\n";

/// The run of 3001 frames that fills a disk, in `dir`, with the batch file `old`, if any,
/// there before: the run fails with the system's `reason`, and the folder holds what it held.
void expect_failed_write_keeps_the_batch_file(const std::string& dir,
                                              const std::optional<std::string>& old,
                                              const std::string& reason) {
  SCOPED_TRACE(old ? "over an old batch file" : "no batch file before");
  std::filesystem::remove(dir + "/ruby.bat");
  write_file(dir + "/ruby.tpl", FRAME_WORK);
  if (old) write_file(dir + "/ruby.bat", *old);
  const Outcome run = run_kelvor(dir, {"ruby", "-s0", "-e3000"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(BANNER) +
                            "Generating frames 0 through 3000\nOutput to: ruby.bat\n"
                            "\nUnable to write output file 'ruby.bat'\n");
  EXPECT_EQ(run.errors, "kelvor: ruby.bat: " + reason + "\n");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename());
  const std::set<std::string> left =
      old ? std::set<std::string>{"ruby.bat", "ruby.tpl"} : std::set<std::string>{"ruby.tpl"};
  EXPECT_EQ(names, left);
  if (old) {
    EXPECT_EQ(read_file(dir + "/ruby.bat"), *old);
  }
}

}  // namespace

// The batch file is written beside its name and takes its place only when whole: a run
// that fails leaves the batch file that was there, or none.
TEST(Faults, AFailedWriteKeepsTheBatchFile) {
  const std::string old = "rem my own batch file\r\n";
  {
    const TempDir dir;
    const FileSizeLimit limit(64 * 1024);  // the write fails (EFBIG) rather than ending the run
    for (const auto& before : {std::optional<std::string>(old), std::optional<std::string>()})
      expect_failed_write_keeps_the_batch_file(dir.path(), before, "File too large");
  }
  const TempDir dir;
  const Mount disk = small_disk(dir.file("disk"), 64);
  if (!disk.mounted()) GTEST_SKIP() << "a full disk needs a small tmpfs, which only root may mount";
  for (const auto& before : {std::optional<std::string>(old), std::optional<std::string>()})
    expect_failed_write_keeps_the_batch_file(dir.file("disk"), before, "No space left on device");
}

TEST(Faults, TheBatchFileKeepsItsModeAndLinks) {
  const Umask mask(027);
  const std::string batch = "ruby 0\r\nruby 1\r\nruby 2\r\n";
  const auto expect_mode = [](const char* name, mode_t mode) {
    return [=](const TempDir& dir) { EXPECT_EQ(mode_of(dir.file(name)), mode) << name; };
  };
  const auto inode = std::make_shared<ino_t>(0);
  const std::vector<Case> cases = {
      {"a new batch file gets the mode of any new file", SCENE, {"ruby"}, 0,
       RANGE + "Output to: ruby.bat\n",
       {{"ruby.bat", batch}}, {}, "", expect_mode("ruby.bat", 0640)},
      {"an existing one keeps its own, and is renamed over: a reader sees it whole, old or new",
       SCENE_AND_BATCH, {"ruby"}, 0, RANGE + "Output to: ruby.bat\n", {{"ruby.bat", batch}},
       [inode](const TempDir& dir) {
         chmod(dir.file("ruby.bat").c_str(), 0751);
         *inode = inode_of(dir.file("ruby.bat"));
       },
       "",
       [inode, expect_mode](const TempDir& dir) {
         expect_mode("ruby.bat", 0751)(dir);
         EXPECT_NE(inode_of(dir.file("ruby.bat")), *inode) << "copied into, not renamed over";
       }},
      {"a hard link: the file is copied into, so both names get the new bytes",
       {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"ruby.bat", "old\r\n"}}, {"ruby"}, 0,
       RANGE + "Output to: ruby.bat\n", {{"ruby.bat", batch}, {"other.bat", batch}},
       [](const TempDir& dir) {
         ASSERT_EQ(link(dir.file("ruby.bat").c_str(), dir.file("other.bat").c_str()), 0);
       }},
      {"a link stays a link, and the file it names gets the bytes",
       {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"keep/real.bat", "old\r\n"}, {"out/", ""}},
       {"ruby", "-oout/ruby"}, 0,
       RANGE + "Output to: out/ruby.bat\n", {{"keep/real.bat", batch}, {"out/ruby.bat", batch}},
       [](const TempDir& dir) {
         ASSERT_EQ(symlink("../keep/link.bat", dir.file("out/ruby.bat").c_str()), 0);
         ASSERT_EQ(symlink("real.bat", dir.file("keep/link.bat").c_str()), 0);
       },
       "",
       [](const TempDir& dir) {
         EXPECT_TRUE(is_link(dir.file("out/ruby.bat")));
         EXPECT_TRUE(is_link(dir.file("keep/link.bat")));
       }},
  };
  for (const auto& c : cases) check_case(c);
}

// Where a new file renamed over the batch file could be told from it, the new bytes are
// copied into it: its other names, its owner and group, its access control list and its
// attributes stay. The user's own file in the user's folder is the other case of the
// table above, renamed.
TEST(Faults, AnAccessListOrAnAttributeKeepsTheBatchFileWhereItIs) {
  // An access control list as the system keeps it (system.posix_acl_access), little-endian:
  // the version, then tag, permissions and user for each entry. The owner, user 1001 and
  // the mask may read and write; the group and others read. The group bits of the mode
  // show the mask then: 0664, though the group itself may only read.
  std::string access_list;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) access_list += static_cast<char>(value >> 8 * i & 0xFF);
  };
  put(2, 4);
  constexpr std::uint32_t NO_ID = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {
      {0x01, 6, NO_ID}, {0x02, 6, 1001}, {0x04, 4, NO_ID}, {0x10, 6, NO_ID}, {0x20, 4, NO_ID}};
  for (const auto& entry : entries) put(entry[0], 2), put(entry[1], 2), put(entry[2], 4);
  {
    const TempDir probe;
    write_file(probe.file("f"), "");
    const std::string f = probe.file("f");
    const char* const list = "system.posix_acl_access";
    if (setxattr(f.c_str(), "user.kelvor", "x", 1, 0) != 0 ||
        setxattr(f.c_str(), list, access_list.data(), access_list.size(), 0) != 0)
      GTEST_SKIP() << "the temporary folder's file system keeps no access control lists or user "
                      "attributes: "
                   << std::strerror(errno);
  }
  const struct {
    const char* what;
    const char* attribute;
    std::string value;
    mode_t mode;  // as the attribute leaves it
  } rows[] = {
      {"an access control list", "system.posix_acl_access", access_list, 0664},
      {"an attribute of the user's", "user.origin", "made by hand", 0644},
  };
  for (const auto& row : rows) {
    const auto inode = std::make_shared<ino_t>(0);
    const auto give_attribute = [&row, inode](const TempDir& dir) {
      const std::string bat = dir.file("ruby.bat");
      ASSERT_EQ(chmod(bat.c_str(), 0644), 0);
      const std::string& value = row.value;
      ASSERT_EQ(setxattr(bat.c_str(), row.attribute, value.data(), value.size(), 0), 0);
      *inode = inode_of(bat);
    };
    const auto expect_attribute_kept = [&row, inode](const TempDir& dir) {
      const std::string bat = dir.file("ruby.bat");
      std::string value(4096, '\0');
      const ssize_t size = getxattr(bat.c_str(), row.attribute, value.data(), value.size());
      value.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
      EXPECT_EQ(value, row.value) << row.attribute;
      EXPECT_EQ(mode_of(bat), row.mode);
      EXPECT_EQ(inode_of(bat), *inode) << "replaced, not copied into";
    };
    check_case({row.what, SCENE_AND_BATCH, {"ruby"}, 0, RANGE + "Output to: ruby.bat\n",
                {{"ruby.bat", BATCH}}, give_attribute, "", expect_attribute_kept});
  }
}

namespace {

/// Runs the program as the user `uid`, in the groups `groups` (the first the user's own, none
/// when empty), through setpriv.
Outcome run_kelvor_as(uid_t uid, const std::vector<gid_t>& groups, const std::string& dir,
                      const std::vector<std::string>& args) {
  std::string group_list;
  for (const gid_t group : groups)
    group_list += (group_list.empty() ? "" : ",") + std::to_string(group);
  std::vector<std::string> all = {"--reuid=" + std::to_string(uid),
                                  "--regid=" + std::to_string(groups.empty() ? uid : groups[0]),
                                  groups.empty() ? "--clear-groups" : "--groups=" + group_list,
                                  KELVOR_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  return run_program("/usr/bin/setpriv", dir, all);
}

}  // namespace

// Two users share a folder, or a user writes another's file in a sticky folder such as
// /tmp: each run leaves the batch file with its owner, group and mode, so the next user
// may write it too. Root lays the files out and runs the program as the users, which
// need not exist; setpriv gives them their groups.
TEST(Faults, OtherUsersFilesKeepTheirOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to lay out files of other users";
  constexpr uid_t ALICE = 64101;
  constexpr uid_t BOB = 64102;
  constexpr gid_t SHARED = 64100;
  {
    const TempDir probe;
    const Outcome usage = run_kelvor_as(ALICE, {}, probe.path(), {});
    if (usage.status != 1 || usage.output.find("Usage: kelvor") == std::string::npos)
      GTEST_SKIP() << "another user cannot run the program through /usr/bin/setpriv (is the "
                      "build folder closed to other users?): "
                   << usage.errors;
  }
  const struct {
    const char* what;
    mode_t folder_mode;
    gid_t folder_group;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::vector<std::pair<uid_t, std::vector<gid_t>>> users;  // who runs it, in turn
  } rows[] = {
      {"a shared folder, 0775 and the group's, without set-group-ID: two users in turn", 0775,
       SHARED, 0, SHARED, 0664, {{ALICE, {ALICE, SHARED}}, {BOB, {BOB, SHARED}}}},
      {"a sticky folder: another user's file that everyone may write", 01777, 0, ALICE, ALICE, 0666,
       {{BOB, {}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const TempDir dir;
    write_files(dir, SCENE_AND_BATCH);
    const std::string bat = dir.file("ruby.bat");
    ASSERT_EQ(chown(dir.path().c_str(), 0, row.folder_group), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), row.folder_mode), 0);
    ASSERT_EQ(chown(bat.c_str(), row.owner, row.group), 0);
    ASSERT_EQ(chmod(bat.c_str(), row.mode), 0);
    const ino_t inode = inode_of(bat);
    for (const auto& [user, groups] : row.users) {
      SCOPED_TRACE("user " + std::to_string(user));
      write_file(bat, "old\r\n");  // as root: the owner and the mode stay
      const Outcome run = run_kelvor_as(user, groups, dir.path(), {"ruby"});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, std::string(BANNER) + RANGE + "Output to: ruby.bat\n");
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(read_file(bat), BATCH);
      struct stat status {};
      ASSERT_EQ(stat(bat.c_str(), &status), 0);
      EXPECT_EQ(status.st_uid, row.owner);
      EXPECT_EQ(status.st_gid, row.group);
      EXPECT_EQ(status.st_mode & 07777, row.mode);
      EXPECT_EQ(status.st_ino, inode) << "replaced, not copied into";
      EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"ruby.bat", "ruby.tpl", "ruby.vue"}));
    }
  }
}

// Root only: a file bound over the batch file's name, as a container mounts one, can be
// replaced by no rename; the file mounted there is copied into.
TEST(Faults, ABatchFileThatIsAMountPointIsCopiedInto) {
  const TempDir dir;
  write_files(dir,
              {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"host.bat", "old\r\n"}, {"ruby.bat", ""}});
  // The type is not looked at for a bind, but memcheck wants a text there.
  const Mount bound(dir.file("host.bat").c_str(), dir.file("ruby.bat"), "none", MS_BIND);
  if (!bound.mounted()) GTEST_SKIP() << "binding a file over another needs root";
  const Outcome run = run_kelvor(dir.path(), {"ruby"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string(BANNER) + RANGE + "Output to: ruby.bat\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(read_file(dir.file("host.bat")), BATCH);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"host.bat", "ruby.bat", "ruby.tpl", "ruby.vue"}));
}

namespace {

/// Sets (`on`) or clears the inode flags `flags` of `path`, as chattr does. False when it
/// cannot: only root may, on a file system that has them.
bool set_inode_flags(const std::string& path, int flags, bool on) {
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return false;
  int now = 0;
  bool done = ioctl(file, FS_IOC_GETFLAGS, &now) == 0;
  now = on ? now | flags : now & ~flags;
  done = done && ioctl(file, FS_IOC_SETFLAGS, &now) == 0;
  close(file);
  return done;
}

}  // namespace

// A file that may only be added to, or not changed at all, can be neither replaced nor
// copied into: it is refused before anything is written.
TEST(Faults, AnAppendOnlyOrImmutableBatchFileIsRefusedUntouched) {
  {
    const TempDir probe;
    write_file(probe.file("f"), "");
    if (!set_inode_flags(probe.file("f"), FS_APPEND_FL, true))
      GTEST_SKIP() << "append-only files need root and a file system that has them (chattr +a)";
    set_inode_flags(probe.file("f"), FS_APPEND_FL, false);
  }
  const std::pair<const char*, int> flags[] = {{"append-only", FS_APPEND_FL},
                                               {"immutable", FS_IMMUTABLE_FL}};
  for (const auto& [what, flag] : flags) {
    const auto set_flag = [flag = flag](const TempDir& dir) {
      ASSERT_TRUE(set_inode_flags(dir.file("ruby.bat"), flag, true));
    };
    const auto clear_flag = [flag = flag](const TempDir& dir) {
      set_inode_flags(dir.file("ruby.bat"), flag, false);  // so that the folder can be removed
    };
    check_case({what, SCENE_AND_BATCH, {"ruby"}, 1, RANGE + "Unable to open output file 'ruby.bat'",
                {}, set_flag, "\nkelvor: ruby.bat: Operation not permitted\n", clear_flag});
  }
}

// Root only, on a small tmpfs. Replacing needs room for the new file beside the old one:
// where no file can be made there, the old one is written in place; and a copy into the
// old file, which needs room for its new bytes too, may fail after it has begun, when the
// new file, whole, is kept and named.
TEST(Faults, ReplacingNeedsRoomForBothFiles) {
  const TempDir dir;
  {
    const Mount disk = small_disk(dir.file("no-inode"), 64, ",nr_inodes=8");
    if (!disk.mounted())
      GTEST_SKIP() << "a full disk needs a small tmpfs, which only root may mount";
    const std::string folder = dir.file("no-inode");
    for (const auto& [name, bytes] : SCENE_AND_BATCH) write_file(folder + "/" + name, bytes);
    int fillers = 0;
    const auto fill = [&] {
      return creat((folder + "/filler" + std::to_string(fillers)).c_str(), 0600);
    };
    for (int file; fillers < 10 && (file = fill()) >= 0; ++fillers) close(file);
    ASSERT_EQ(errno, ENOSPC) << "the disk has room for " << fillers << " files and more";
    const Outcome run = run_kelvor(folder, {"ruby"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string(BANNER) + RANGE + "Output to: ruby.bat\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(read_file(folder + "/ruby.bat"), BATCH);
    EXPECT_EQ(names_in(folder).size(), 3u + static_cast<std::size_t>(fillers));
  }
  // 600 copies of 65 bytes: the new file fits, and its copy into the old one does not.
  const Mount disk = small_disk(dir.file("full"), 64);
  const std::string folder = dir.file("full");
  write_files(dir, {{"full/ruby.vue", "frame 0\r\nframe 599\r\n"},
                    {"full/ruby.tpl", std::string(60, 'x') + "#\r\n"},
                    {"full/ruby.bat", "old\r\n"}});
  ASSERT_EQ(link((folder + "/ruby.bat").c_str(), (folder + "/other.bat").c_str()), 0);
  std::string batch;
  for (int frame = 0; frame < 600; ++frame) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", frame);
    batch += std::string(60, 'x') + number + "\r\n";
  }
  const Outcome run = run_kelvor(folder, {"ruby"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(BANNER) +
                            "Generating frames 0 through 599\nOutput to: ruby.bat\n"
                            "\nUnable to write output file 'ruby.bat'\n");
  std::string kept;
  for (const auto& name : names_in(folder))
    if (name.starts_with("ruby.bat.kelvor-") && name.ends_with("-1.tmp")) kept = name;
  ASSERT_FALSE(kept.empty()) << "the new file was not kept";
  EXPECT_EQ(run.errors,
            "kelvor: ruby.bat: No space left on device; the whole batch file is in " + kept + "\n");
  EXPECT_EQ(read_file(folder + "/" + kept), batch);
  EXPECT_EQ(names_in(folder),
            (std::set<std::string>{kept, "other.bat", "ruby.bat", "ruby.tpl", "ruby.vue"}));
}

// A signal that ends the run removes the new file, then ends the run as the signal would.
// The run is long (2 MiB copies of the template for 30001 frames), and the signal comes as
// soon as the new file is there; the file-size limit ends the run if it does not.
TEST(Faults, SignalsThatEndTheRunRemoveTheNewFile) {
  const TempDir dir;
  write_files(dir,
              {{"ruby.tpl", std::string(2 * 1024 * 1024, 'x') + "#\n"}, {"ruby.bat", "old\r\n"}});
  const FileSizeLimit limit(std::size_t{1} << 30);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t run = start_kelvor(dir.path(), {"ruby", "-s0", "-e30000"});
    ASSERT_GT(run, 0);
    for (int waited = 0; names_in(dir.path()).size() < 3 && waited < 30'000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(names_in(dir.path()).size(), 3u) << "the new file did not come";
    kill(run, signal);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"ruby.bat", "ruby.tpl"}));
    EXPECT_EQ(read_file(dir.file("ruby.bat")), "old\r\n");
  }
}

// A pipe whose reader has gone makes a write fail, as a full disk does: the run says so
// and ends with status 1, not ended unsaid by SIGPIPE.
TEST(Faults, APipeWhoseReaderHasGoneIsAFailedWrite) {
  const TempDir dir;
  write_file(dir.file("ruby.tpl"), std::string(1000, 'x') + "#\n");  // a batch file of 1 MB
  const std::string pipe = dir.file("out.bat");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::thread reader([&] {
    const int read_end = open(pipe.c_str(), O_RDONLY);
    char first = 0;
    if (read_end >= 0 && read(read_end, &first, 1) >= 0) close(read_end);
  });
  const Outcome run = run_kelvor(dir.path(), {"ruby", "-s0", "-e999", "-oout"});
  if (const int release = open(pipe.c_str(), O_WRONLY | O_NONBLOCK); release >= 0) close(release);
  reader.join();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(BANNER) +
                            "Generating frames 0 through 999\nOutput to: out.bat\n"
                            "\nUnable to write output file 'out.bat'\n");
  EXPECT_EQ(run.errors, "kelvor: out.bat: Broken pipe\n");
}

#ifdef __linux__
// A link of /proc such as /proc/self/fd/N leads to a file that its process has open: the
// kernel follows it to that file, whatever its text says ("pipe:[4242]", or a name that
// ends in " (deleted)"), and so does the run, which writes that file in place. The run
// inherits this process's descriptors, so /proc/self/fd/N names the same file in both.
TEST(Faults, ProcessLinksLeadToTheOpenFileItself) {
  const auto opened = std::make_shared<int>(-1);  // what the link leads to, from prepare to after
  const auto other_end = std::make_shared<int>(-1);
  const auto inode = std::make_shared<ino_t>(0);
  const auto link_to_opened = [=](const TempDir& dir) {
    ASSERT_GE(*opened, 0);
    link_to("/proc/self/fd/" + std::to_string(*opened), "ruby.bat")(dir);
  };
  const auto expect_opened_holds_batch = [=](const TempDir&) {
    if (*other_end >= 0) {  // a pipe: its reader reads to the end once its writers are gone
      close(*opened);
      *opened = *other_end;
    }
    EXPECT_EQ(read_from(*opened), BATCH);
    close(*opened);
    *opened = *other_end = -1;
  };
  const std::vector<Case> cases = {
      {"a pipe", SCENE, {"ruby", "-oruby"}, 0, RANGE + "Output to: ruby.bat\n", {},
       [=](const TempDir& dir) {
         int ends[2];
         ASSERT_EQ(pipe(ends), 0);
         *other_end = ends[0];
         *opened = ends[1];
         link_to_opened(dir);
       },
       "", expect_opened_holds_batch},
      {"a file", {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"open.txt", "old\r\n"}},
       {"ruby", "-oruby"}, 0, RANGE + "Output to: ruby.bat\n", {{"open.txt", BATCH}},
       [=](const TempDir& dir) {
         *opened = open(dir.file("open.txt").c_str(), O_RDWR);
         *inode = inode_of(dir.file("open.txt"));
         link_to_opened(dir);
       },
       "",
       [=](const TempDir& dir) {
         EXPECT_EQ(inode_of(dir.file("open.txt")), *inode)
             << "replaced: the process that has it open writes to another file now";
         expect_opened_holds_batch(dir);
       }},
      {"a removed file", SCENE, {"ruby", "-oruby"}, 0, RANGE + "Output to: ruby.bat\n", {},
       [=](const TempDir& dir) {
         write_file(dir.file("gone.txt"), "old\r\n");
         *opened = open(dir.file("gone.txt").c_str(), O_RDWR);
         ASSERT_EQ(unlink(dir.file("gone.txt").c_str()), 0);
         link_to_opened(dir);
       },
       "", expect_opened_holds_batch},
  };
  for (const auto& c : cases) check_case(c);
}
#endif

// A device never lets the run end (/dev/zero) or is not where a batch file belongs; a pipe
// is read to its end.
TEST(Faults, DevicesAndPipesAsAnimationOrBatchFile) {
  const std::string animation_device =
      "\nUnable to read animation file 'ruby.vue' (a device)\n";
  const std::string other_animation =
      "kelvor: name another animation with -a (one that does not exist will do when -s and -e "
      "give the frames)\n";
  const std::vector<Case> cases = {
      {"an animation that never ends", {{"ruby.tpl", TPL}}, {"ruby", "-s0", "-e2"}, 1,
       animation_device,
       {{"ruby.bat", ABSENT}}, link_to("/dev/zero", "ruby.vue"), other_animation},
      {"the null device as animation", {{"ruby.tpl", TPL}}, {"ruby"}, 1, animation_device,
       {{"ruby.bat", ABSENT}},
       link_to("/dev/null", "ruby.vue"), other_animation},
      {"a socket as animation, the frames given", {{"ruby.tpl", TPL}}, {"ruby", "-s0", "-e2"}, 1,
       "\nUnable to read animation file 'ruby.vue' (a socket)\n", {{"ruby.bat", ABSENT}},
       socket_at("ruby.vue"), other_animation},
      {"a batch file named after the scene that is a device", SCENE, {"ruby"}, 1,
       RANGE + "\nOutput file 'ruby.bat' is a device\n", {}, link_to("/dev/null", "ruby.bat"),
       "kelvor: the batch file's name comes from the scene name; to write to a device, name it "
       "with -o\n"},
      // It would wait for a reader for ever; named with -o, it does
      // (TemplateChangedOnALaterFrame).
      {"a batch file named after the scene that is a pipe", SCENE, {"ruby"}, 1,
       RANGE + "\nOutput file 'ruby.bat' is a pipe\n", {},
       [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.file("ruby.bat").c_str(), 0600), 0); },
       "kelvor: the batch file's name comes from the scene name; to write to a pipe, name it with "
       "-o\n"},
      {"a device named with -o is written to", SCENE, {"ruby", "-oruby.bat"}, 0,
       RANGE + "Output to: ruby.bat\n",
       {}, link_to("/dev/null", "ruby.bat"), "",
       [](const TempDir& dir) { EXPECT_TRUE(is_link(dir.file("ruby.bat"))); }},
  };
  for (const auto& c : cases) check_case(c);

  // A pipe as animation: the run waits for its writer and reads it to its end.
  const TempDir dir;
  write_file(dir.file("ruby.tpl"), "#\n");
  ASSERT_EQ(mkfifo(dir.file("ruby.vue").c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream(dir.file("ruby.vue"), std::ios::binary) << "frame 3\r\nframe 5\r\n";
  });
  const Outcome run = run_kelvor(dir.path(), {"ruby"});
  std::ifstream release;  // a writer still waiting for a reader, had the run not opened the pipe
  if (run.status != 0) release.open(dir.file("ruby.vue"));
  writer.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            std::string(BANNER) + "Generating frames 3 through 5\nOutput to: ruby.bat\n");
  EXPECT_EQ(read_file(dir.file("ruby.bat")), "3\r\n4\r\n5\r\n");
}

// A template of more than 4 MiB is read again for every frame. What happens to it after
// the first frame is done in step with the run: the batch file is a pipe read here, so
// the program cannot get more than its buffers ahead of what was read.
TEST(Faults, TemplateChangedOnALaterFrame) {
  const std::string filler(TEMPLATE_COPY_SIZE + 1, 'x');
  const struct {
    const char* what;
    std::function<void(const TempDir&)> change;
    std::string output;  // after the banner and the range
    std::string errors;
  } cases[] = {
      {"removed", [](const TempDir& dir) { std::filesystem::remove(dir.file("ruby.tpl")); },
       "Unable to open template file 'ruby.tpl'\n",
       "kelvor: ruby.tpl: No such file or directory\n"},
      {"replaced by a link to a device that never ends",
       [](const TempDir& dir) {
         std::filesystem::remove(dir.file("ruby.tpl"));
         ASSERT_EQ(symlink("/dev/zero", dir.file("ruby.tpl").c_str()), 0);
       },
       "\nUnable to read template file 'ruby.tpl' (a device)\n", ""},
      {"replaced by a pipe, which would wait for a writer",
       [](const TempDir& dir) {
         std::filesystem::remove(dir.file("ruby.tpl"));
         ASSERT_EQ(mkfifo(dir.file("ruby.tpl").c_str(), 0600), 0);
       },
       "\nUnable to read template file 'ruby.tpl' (a pipe)\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    write_file(dir.file("ruby.tpl"), filler + "#\n");
    ASSERT_EQ(mkfifo(dir.file("out.bat").c_str(), 0600), 0);
    Outcome run{};
    std::thread runner([&] { run = run_kelvor(dir.path(), {"ruby", "-s1", "-e3", "-oout"}); });

    // Read the batch file as it comes; change the template once a megabyte of the first
    // copy has come, and read on to the end.
    const int batch = open(dir.file("out.bat").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(batch, 0);
    std::string received;
    bool changed = false;
    for (pollfd ready{batch, POLLIN, 0}; poll(&ready, 1, 30'000) > 0;) {
      char block[65536];
      const ssize_t size = read(batch, block, sizeof block);
      if (size > 0) received.append(block, static_cast<std::size_t>(size));
      if (size == 0 && (ready.revents & POLLHUP)) break;  // the program closed it
      if (!changed && received.size() >= 1024 * 1024) {
        c.change(dir);
        changed = true;
      }
    }
    close(batch);
    runner.join();
    EXPECT_TRUE(changed) << "the first copy did not come";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(BANNER) +
                              "Generating frames 1 through 3\nOutput to: out.bat\n" + c.output);
    EXPECT_EQ(run.errors, c.errors);
    const std::string first_copy = filler + "1\r\n";
    EXPECT_LE(received.size(), first_copy.size());
    EXPECT_TRUE(first_copy.starts_with(received)) << "more than the first copy came";
  }
}
#endif

#ifdef __linux__
// After a write fails, the rest of the run would be lost too: a template read for every
// frame is not read again. Each open of the template is counted as it happens.
TEST(Faults, StopsAtTheFirstFailedWrite) {
  const TempDir dir;
  write_file(dir.file("ruby.tpl"), std::string(TEMPLATE_COPY_SIZE + 1, 'x') + "#\n");
  ASSERT_EQ(symlink("/dev/full", dir.file("full.bat").c_str()), 0);
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // Opens and closes alternate, so that no two events in a row are alike and merged.
  ASSERT_GE(inotify_add_watch(watch, dir.file("ruby.tpl").c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);

  const Outcome run = run_kelvor(dir.path(), {"ruby", "-s0", "-e999", "-ofull"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(BANNER) +
                            "Generating frames 0 through 999\nOutput to: full.bat\n"
                            "\nUnable to write output file 'full.bat'\n");
  int opens = 0;
  alignas(inotify_event) char events[64 * 1024];
  for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;)
    for (const char* at = events; at < events + size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      opens += (event->mask & IN_OPEN) != 0;
      at += sizeof(inotify_event) + event->len;
    }
  close(watch);
  EXPECT_LE(opens, 2) << "the template was read again after a write failed (checked, then frame 0)";
  EXPECT_GE(opens, 1);
}
#endif
