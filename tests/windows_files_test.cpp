// Windows only: the batch file put in place whole, hidden or a system file as the one it
// replaces, or refused untouched; devices known by their names and never opened; and the
// causes of failures in the host's own words. The causes are wine's English texts, as the
// Windows suite runs in wine; Windows words them otherwise ("The system cannot find the
// file specified").

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "run_table.h"
#include "test_files.h"

namespace {

const std::string VUE = "frame 0\r\nframe 2\r\n";
const std::string TPL = "$ #\r\n";
const std::string BAT = "ruby 0\r\nruby 1\r\nruby 2\r\n";
const std::string OLD_BAT = "old\r\n";
const Files SCENE = {{"ruby.vue", VUE}, {"ruby.tpl", TPL}};
const Files SCENE_AND_BATCH = {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"ruby.bat", OLD_BAT}};
const std::string RANGE = "Generating frames 0 through 2\n";
// The causes given for a device refused as the animation, and as the batch file.
const std::string REFUSED_ANIMATION =
    "kelvor: name another animation with -a (one that does not exist will do when -s and -e give "
    "the frames)\n";
const std::string REFUSED_OUTPUT =
    "kelvor: the batch file's name comes from the scene name; to write to a device, name it with "
    "-o\n";

/// The Unicode name of `name` (UTF-8), as the host's calls take it.
std::wstring host_name(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end())).wstring();
}

DWORD attributes_of(const TempDir& dir, const std::string& name) {
  return GetFileAttributesW(host_name(dir.file(name)).c_str());
}

/// Prepares a case: gives the file `name` exactly `attributes`.
std::function<void(const TempDir&)> give_attributes(std::string name, DWORD attributes) {
  return [=](const TempDir& dir) {
    ASSERT_TRUE(SetFileAttributesW(host_name(dir.file(name)).c_str(), attributes))
        << GetLastError();
  };
}

/// Checks after a case that the file `name` has each of `present` and none of `absent`.
std::function<void(const TempDir&)> expect_attributes(std::string name, DWORD present,
                                                      DWORD absent) {
  return [=](const TempDir& dir) {
    const DWORD attributes = attributes_of(dir, name);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << name;
    EXPECT_EQ(attributes & present, present) << name << std::hex << ": " << attributes;
    EXPECT_EQ(attributes & absent, 0u) << name << std::hex << ": " << attributes;
  };
}

/// Prepares a case: opens ruby.bat into `held`, sharing `sharing` with other openers.
std::function<void(const TempDir&)> hold_open(std::shared_ptr<HANDLE> held, DWORD sharing) {
  return [=](const TempDir& dir) {
    *held = CreateFileW(host_name(dir.file("ruby.bat")).c_str(), GENERIC_READ, sharing, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(*held, INVALID_HANDLE_VALUE) << GetLastError();
  };
}

}  // namespace

TEST(WindowsFiles, AnExistingBatchFileIsReplacedWholeOrLeftAsItWas) {
  constexpr DWORD SHOWN = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  // The file held open by this process, from `prepare` to `after`.
  const auto held = std::make_shared<HANDLE>(INVALID_HANDLE_VALUE);
  const std::vector<Case> cases = {
      {"new bytes, and the attributes of any new file", SCENE_AND_BATCH, {"ruby"}, 0,
       RANGE + "Output to: ruby.bat\n", {{"ruby.bat", BAT}}, {}, "",
       expect_attributes("ruby.bat", FILE_ATTRIBUTE_ARCHIVE, SHOWN | FILE_ATTRIBUTE_READONLY)},
      {"new bytes, still hidden and a system file", SCENE_AND_BATCH, {"ruby"}, 0,
       RANGE + "Output to: ruby.bat\n", {{"ruby.bat", BAT}}, give_attributes("ruby.bat", SHOWN), "",
       expect_attributes("ruby.bat", SHOWN | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY)},
      {"hidden, in another folder, named with -o",
       {{"ruby.vue", VUE}, {"ruby.tpl", TPL}, {"out/b.bat", OLD_BAT}},
       {"ruby", "-oout/b"}, 0, RANGE + "Output to: out/b.bat\n", {{"out/b.bat", BAT}},
       give_attributes("out/b.bat", FILE_ATTRIBUTE_HIDDEN), "",
       expect_attributes("out/b.bat", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM)},
      {"read-only: refused, untouched", SCENE_AND_BATCH, {"ruby"}, 1,
       RANGE + "Unable to open output file 'ruby.bat'", {},
       give_attributes("ruby.bat", FILE_ATTRIBUTE_READONLY),
       "\nkelvor: ruby.bat: Access denied\n",
       [](const TempDir& dir) {
         const DWORD attributes = attributes_of(dir, "ruby.bat");
         give_attributes("ruby.bat", FILE_ATTRIBUTE_NORMAL)(dir);  // so that it can be removed
         EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | SHOWN), FILE_ATTRIBUTE_READONLY);
       }},
      {"open elsewhere without sharing the right to write: refused, untouched", SCENE_AND_BATCH,
       {"ruby"}, 1,
       RANGE + "Unable to open output file 'ruby.bat'", {}, hold_open(held, FILE_SHARE_READ),
       "\nkelvor: ruby.bat: Sharing violation\n", [held](const TempDir&) { CloseHandle(*held); }},
      // Where ReplaceFileW cannot put the new file in place, or it would show, it is copied
      // into the old one, which stays the same file.
      {"open elsewhere, sharing the right to write but not to delete: copied into", SCENE_AND_BATCH,
       {"ruby"}, 0, RANGE + "Output to: ruby.bat\n", {{"ruby.bat", BAT}},
       hold_open(held, FILE_SHARE_READ | FILE_SHARE_WRITE), "",
       [held](const TempDir&) { CloseHandle(*held); }},
      {"a second name: copied into, so both names get the new bytes", SCENE_AND_BATCH, {"ruby"}, 0,
       RANGE + "Output to: ruby.bat\n", {{"ruby.bat", BAT}, {"other.bat", BAT}},
       [](const TempDir& dir) {
         ASSERT_TRUE(CreateHardLinkW(host_name(dir.file("other.bat")).c_str(),
                                     host_name(dir.file("ruby.bat")).c_str(), nullptr))
             << GetLastError();
       }},
  };
  for (const auto& c : cases) check_case(c);
}

TEST(WindowsFiles, CausesOfFailuresInTheHostsWords) {
  const std::vector<Case> cases = {
      {"the template is missing: the batch file stays as it was",
       {{"ruby.vue", VUE}, {"ruby.bat", OLD_BAT}},
       {"ruby"}, 1, RANGE + "Unable to open template file 'ruby.tpl'\n", {}, {},
       "kelvor: ruby.tpl: File not found\n"},
      {"the output's folder is missing", SCENE, {"ruby", "-onone/ruby"}, 1,
       RANGE + "Unable to open output file 'none/ruby.bat'", {}, {},
       "\nkelvor: none/ruby.bat: Path not found\n"},
      {"the animation is missing, and no frames are given", {{"ruby.tpl", TPL}}, {"ruby"}, 1,
       "\nNo start frame specified\n", {}, {},
       "kelvor: ruby.vue: File not found; name the animation with -a, or give the frames with -s "
       "and -e\n"},
  };
  for (const auto& c : cases) check_case(c);
}

TEST(WindowsFiles, TheConsoleAndTheNullDeviceByTheirNames) {
  const std::vector<Case> cases = {
      // Known by its name: opened, CON would wait for the keyboard, or fail without a console.
      {"the scene named after the console", SCENE, {"con"}, 1,
       "\nUnable to read animation file 'con.vue' (a device)\n", {}, {}, REFUSED_ANIMATION},
      {"the null device as the animation", SCENE, {"ruby", "-anul.vue", "-s0", "-e2"}, 1,
       "\nUnable to read animation file 'nul.vue' (a device)\n", {}, {}, REFUSED_ANIMATION},
      {"the scene named after the null device, the other files named", SCENE,
       {"NUL", "-aruby.vue", "-truby.tpl"}, 1, RANGE + "\nOutput file 'NUL.bat' is a device\n", {},
       {},
       REFUSED_OUTPUT},
      // Named with -o, a device is written to, and nothing reaches the disk.
      {"the null device named with -o", SCENE, {"ruby", "-oNUL"}, 0, RANGE + "Output to: NUL.bat\n",
       {}, {}, ""},
  };
  for (const auto& c : cases) check_case(c);
}

// AUX and COM1 name the serial port COM1, which wine links to /dev/ttyS0: on some machines
// their own console. tools/with-idle-serial-port puts it on a pseudo-terminal that nothing
// writes to, where a read would wait for ever, and says so in KELVOR_IDLE_SERIAL_PORT;
// ctest runs these cases under it as the test windows_devices, which has a time limit.
TEST(WindowsDevices, SerialPortNamesAreRefusedAtOnce) {
  if (std::getenv("KELVOR_IDLE_SERIAL_PORT") == nullptr)
    GTEST_SKIP() << "COM1 may be a real port here; the test windows_devices runs these cases with "
                    "COM1 on an idle pseudo-terminal";
  const std::vector<Case> cases = {
      {"the scene named after the serial port", SCENE, {"aux", "-s0", "-e2"}, 1,
       "\nUnable to read animation file 'aux.vue' (a device)\n", {}, {}, REFUSED_ANIMATION},
      {"the scene named after COM1", SCENE, {"com1", "-s0", "-e2"}, 1,
       "\nUnable to read animation file 'com1.vue' (a device)\n", {}, {}, REFUSED_ANIMATION},
      {"a device's name with an extension", SCENE, {"AUX.x", "-s0", "-e2"}, 1,
       "\nUnable to read animation file 'AUX.vue' (a device)\n", {}, {}, REFUSED_ANIMATION},
      {"the serial port named as the animation", SCENE, {"ruby", "-aaux.vue"}, 1,
       "\nUnable to read animation file 'aux.vue' (a device)\n", {}, {}, REFUSED_ANIMATION},
      {"the batch file's name made from the scene name", SCENE, {"aux", "-aruby.vue", "-truby.tpl"},
       1,
       RANGE + "\nOutput file 'aux.bat' is a device\n", {}, {},
       REFUSED_OUTPUT},
  };
  for (const auto& c : cases) check_case(c);
}
