// End-to-end in real batch interpreters: the program writes the batch file of a scene whose
// template does work for every frame, the batch file runs in wine's cmd and in DOSBox, and
// the files it leaves show that every frame's commands ran, in order, with the right names.
// Each test says it is skipped, and why, when wine or DOSBox is not installed.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"

namespace {

// For every frame: note the frame, copy the frame's input to a file named with $#, and
// append to that file. The redirections come first, so that no digit stands before a '>'
// and echo adds no trailing space, the same in cmd and in the DOS shell.
constexpr const char* FRAME_WORK =
    ">>ORDER.TXT echo $ frame #\r\n"
    "copy IN#.TXT $#.OUT >nul\r\n"
    ">>$#.OUT echo done #\r\n";

struct Scene {
  const char* what;
  std::string name;                  // the scene name given to the program
  std::string animation;             // the .vue bytes, or empty for the sample animation
  std::vector<std::string> options;  // after the scene name
  std::vector<std::string> frames;   // the frame numbers as written, in order
  std::vector<std::string> outputs;  // the files that $#.OUT names, frame by frame
};

std::string frame_lines(int first, int last) {
  std::string vue;
  for (int frame = first; frame <= last; ++frame) vue += "frame " + std::to_string(frame) + "\r\n";
  return vue;
}

const Scene SCENES[] = {
    {"names cut to 8 characters, step 13", "SPACESHIP", frame_lines(3, 120), {"-p13", "-oRUN"},
     {"003", "016", "029", "042", "055", "068", "081", "094", "107", "120"},
     {"SPACE003.OUT", "SPACE016.OUT", "SPACE029.OUT", "SPACE042.OUT", "SPACE055.OUT",
      "SPACE068.OUT", "SPACE081.OUT", "SPACE094.OUT", "SPACE107.OUT", "SPACE120.OUT"}},
    {"names that just fit, range from the command line", "ROCKET", "", {"-s0", "-e30", "-p6", "-oRUN"},
     {"00", "06", "12", "18", "24", "30"},
     {"ROCKET00.OUT", "ROCKET06.OUT", "ROCKET12.OUT", "ROCKET18.OUT", "ROCKET24.OUT",
      "ROCKET30.OUT"}},
};

// The sample animation runs from frame 0 to frame 30.
const Scene SAMPLE_SCENE = {"the sample animation", "MIKKO", "", {"-aMIKKO.VUE", "-p7", "-oRUN"},
                            {"00", "07", "14", "21", "28"},
                            {"MIKKO00.OUT", "MIKKO07.OUT", "MIKKO14.OUT", "MIKKO21.OUT", "MIKKO28.OUT"}};

/// Writes the scene's files and its batch file RUN.BAT into `dir`.
void prepare_scene(const Scene& scene, const TempDir& dir) {
  if (scene.name == "MIKKO")
    std::filesystem::copy_file(sample_animation(), dir.file("MIKKO.VUE"));
  else if (!scene.animation.empty())
    write_file(dir.file(scene.name + ".vue"), scene.animation);
  write_file(dir.file(scene.name + ".tpl"), FRAME_WORK);
  for (const auto& frame : scene.frames)
    write_file(dir.file("IN" + frame + ".TXT"), "input " + frame + "\r\n");

  std::vector<std::string> args{scene.name};
  args.insert(args.end(), scene.options.begin(), scene.options.end());
  const Outcome run = run_kelvor(dir.path(), args);
  ASSERT_EQ(run.status, 0) << run.output;
}

/// What the batch file must have left in `dir`.
void check_frame_work(const Scene& scene, const TempDir& dir) {
  std::string order;
  for (const auto& frame : scene.frames) order += scene.name + " frame " + frame + "\r\n";
  EXPECT_EQ(read_file(dir.file("ORDER.TXT")), order);

  std::vector<std::string> outputs;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().extension() == ".OUT") outputs.push_back(entry.path().filename().string());
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs, scene.outputs);
  for (std::size_t i = 0; i < scene.frames.size() && i < scene.outputs.size(); ++i) {
    const std::string& frame = scene.frames[i];
    EXPECT_EQ(read_file(dir.file(scene.outputs[i])), "input " + frame + "\r\ndone " + frame + "\r\n")
        << scene.outputs[i];
  }
}

void run_in_cmd(const Scene& scene) {
  SCOPED_TRACE(scene.what);
  const TempDir dir;
  prepare_scene(scene, dir);
  const Outcome run = run_program(KELVOR_WINE, dir.path(), {KELVOR_WINE_PREFIX, "cmd", "/c", "RUN.BAT"});
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  check_frame_work(scene, dir);
}

void run_in_dosbox(const Scene& scene) {
  SCOPED_TRACE(scene.what);
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // no window and no text-mode drawing
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound server, nor the folder in /tmp it makes
  const TempDir home;  // where DOSBox writes its settings on its first start
  setenv("HOME", home.path().c_str(), 1);
  const TempDir dir;
  prepare_scene(scene, dir);
  // DOSBox always ends with status 0 and shows its screen nowhere: the files tell. A
  // batch file started without CALL would never return to the "exit" after it.
  const Outcome run = run_program(KELVOR_TIMEOUT, dir.path(),
                                  {"60", KELVOR_DOSBOX, "-c", "mount c \"" + dir.path() + "\"",
                                   "-c", "c:", "-c", "CALL RUN.BAT", "-c", "exit"});
  EXPECT_EQ(run.status, 0) << "DOSBox did not finish in time";
  check_frame_work(scene, dir);
}

bool have_sample() { return !sample_animation().empty(); }

bool have_wine() { return !std::string(KELVOR_WINE).empty(); }

bool have_dosbox() { return !std::string(KELVOR_DOSBOX).empty(); }

}  // namespace

TEST(BatchRun, WineCmd) {
  if (!have_wine()) GTEST_SKIP() << "wine is not installed";
  for (const auto& scene : SCENES) run_in_cmd(scene);
}

TEST(BatchRun, WineCmdSampleAnimation) {
  if (!have_wine()) GTEST_SKIP() << "wine is not installed";
  if (!have_sample()) GTEST_SKIP() << "KELVOR_SAMPLE_ANIMATION names no animation";
  run_in_cmd(SAMPLE_SCENE);
}

TEST(BatchRun, DOSBox) {
  if (!have_dosbox()) GTEST_SKIP() << "DOSBox is not installed";
  for (const auto& scene : SCENES) run_in_dosbox(scene);
}

TEST(BatchRun, DOSBoxSampleAnimation) {
  if (!have_dosbox()) GTEST_SKIP() << "DOSBox is not installed";
  if (!have_sample()) GTEST_SKIP() << "KELVOR_SAMPLE_ANIMATION names no animation";
  run_in_dosbox(SAMPLE_SCENE);
}
