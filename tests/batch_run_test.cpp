// End-to-end in real batch interpreters: the program writes the batch file of a scene whose
// template does work for every frame, the batch file runs in wine's cmd and in DOSBox, and
// the files it leaves show that every frame's commands ran, in order, with the right names;
// and a render with a stand-in renderer shows which frames a template renders, skips and
// stops at. Each test says it is skipped, and why, when wine or DOSBox is not installed.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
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
    {"names that just fit, range from the command line", "ROCKET", "",
     {"-s0", "-e30", "-p6", "-oRUN"},
     {"00", "06", "12", "18", "24", "30"},
     {"ROCKET00.OUT", "ROCKET06.OUT", "ROCKET12.OUT", "ROCKET18.OUT", "ROCKET24.OUT",
      "ROCKET30.OUT"}},
};

// The sample animation runs from frame 0 to frame 30.
const Scene SAMPLE_SCENE = {"the sample animation", "MIKKO", "", {"-aMIKKO.VUE", "-p7", "-oRUN"},
                            {"00", "07", "14", "21", "28"},
                            {"MIKKO00.OUT", "MIKKO07.OUT", "MIKKO14.OUT", "MIKKO21.OUT",
                             "MIKKO28.OUT"}};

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
    EXPECT_EQ(read_file(dir.file(scene.outputs[i])),
              "input " + frame + "\r\ndone " + frame + "\r\n")
        << scene.outputs[i];
  }
}

/// Runs the batch file `batch` in `dir` in wine's cmd.
Outcome run_in_cmd(const TempDir& dir, const std::string& batch) {
  return run_program(KELVOR_WINE, dir.path(), {KELVOR_WINE_PREFIX, "cmd", "/c", batch});
}

/// Runs the batch file `batch` in `dir` in DOSBox, which always ends with status 0 and shows
/// its screen nowhere: the files tell. The status is not 0 when it did not finish in time.
Outcome run_in_dosbox(const TempDir& dir, const std::string& batch) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // no window and no text-mode drawing
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound, and no sound server's folder in /tmp
  const TempDir home;  // where DOSBox writes its settings on its first start
  setenv("HOME", home.path().c_str(), 1);
  // A batch file started without CALL would never return to the "exit" after it.
  return run_program(KELVOR_TIMEOUT, dir.path(),
                     {"60", KELVOR_DOSBOX, "-c", "mount c \"" + dir.path() + "\"", "-c", "c:", "-c",
                      "CALL " + batch, "-c", "exit"});
}

void run_scene_in_cmd(const Scene& scene) {
  SCOPED_TRACE(scene.what);
  const TempDir dir;
  prepare_scene(scene, dir);
  const Outcome run = run_in_cmd(dir, "RUN.BAT");
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  check_frame_work(scene, dir);
}

void run_scene_in_dosbox(const Scene& scene) {
  SCOPED_TRACE(scene.what);
  const TempDir dir;
  prepare_scene(scene, dir);
  EXPECT_EQ(run_in_dosbox(dir, "RUN.BAT").status, 0) << "DOSBox did not finish in time";
  check_frame_work(scene, dir);
}

// A render of the scene ruby with a stand-in renderer, render.bat, which notes in TRIED.TXT
// each frame it is started for, then writes the frame's .tga, or fails at one frame: in cmd
// with "exit /b 1", in DOS with FAIL.COM, which ends with exit code 1 (mov ax,4C01h;
// int 21h), since a DOS batch file cannot set the error level itself.
struct Render {
  const char* what;
  std::string template_text;               // ruby.tpl; empty: the shipped examples
  std::vector<std::string> args;           // the program's arguments; they name ruby.bat
  std::vector<std::string> rendered;       // frames whose .tga is there before the run
  std::string failing;                     // the frame the renderer fails at, or empty
  std::vector<std::string> tried;          // the frames the renderer is started for, in order
};

/// The frames from `first` to `last`, in two digits, leaving out those in `skipped`.
std::vector<std::string> frames_between(int first, int last,
                                        const std::vector<std::string>& skipped = {}) {
  std::vector<std::string> frames;
  for (int frame = first; frame <= last; ++frame) {
    const std::string text = std::string(frame < 10 ? "0" : "") + std::to_string(frame);
    if (std::find(skipped.begin(), skipped.end(), text) == skipped.end()) frames.push_back(text);
  }
  return frames;
}

const Render RENDERS[] = {
    // The usage text's example line, with the template it names: frames 03 and 04 were
    // rendered before, and the renderer fails at 07.
    {"the example template skips frames rendered and stops at a failed render", "",
     {"ruby", "-aruby.vue", "-tani.tpl", "-oruby.bat", "-s0", "-e10"}, {"03", "04"}, "07",
     {"00", "01", "02", "05", "06", "07"}},
    {"and renders every frame when nothing fails", "",
     {"ruby", "-aruby.vue", "-tani.tpl", "-oruby.bat", "-s0", "-e10"}, {"10"}, "",
     frames_between(0, 9)},
    // The quick-start template: call runs the renderer, a batch file here, and comes back.
    {"the example scene's first template renders every frame with a batch-file renderer", "",
     {"ruby", "-s0", "-e10"}, {"03"}, "", frames_between(0, 10, {"03"})},
    // A byte-order mark, as Notepad may save one, would make the first command unknown.
    {"a template saved with a byte-order mark",
     "\xEF\xBB\xBFif exist $#.tga goto done#\r\ncall render $.vue # $#.tga\r\n:done#\r\n",
     {"ruby", "-s0", "-e11"}, {"05"}, "", frames_between(0, 11, {"05"})},
    // Each copy ends a line, so that the label stands on a line of its own and the next
    // copy's first line is not lost in it.
    {"a template without a final line end",
     "if exist $#.tga goto done#\r\ncall render $.vue # $#.tga\r\n:done#",
     {"ruby", "-s0", "-e11"}, {"05"}, "", frames_between(0, 11, {"05"})},
};

enum class Interpreter { cmd, dos };

/// The stand-in renderer for `interpreter`, failing at the frame `failing`.
std::string renderer(Interpreter interpreter, const std::string& failing) {
  return ">>TRIED.TXT echo %2\r\n"
         "if \"%2\"==\"" + failing + "\" goto fail\r\n"
         ">%3 echo frame %2\r\n"
         "goto end\r\n"
         ":fail\r\n" +
         (interpreter == Interpreter::cmd ? "exit /b 1" : "FAIL") + "\r\n:end\r\n";
}

/// The .tga files in `dir`, their names in capitals (DOSBox writes them so), and their bytes.
std::map<std::string, std::string> tga_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TGA") == 0)
      files[name] = read_file(entry.path().string());
  }
  return files;
}

void run_render(const Render& render, Interpreter interpreter) {
  SCOPED_TRACE(render.what);
  const TempDir dir;
  if (render.template_text.empty())
    std::filesystem::copy(KELVOR_EXAMPLES, dir.path());
  else
    write_file(dir.file("ruby.tpl"), render.template_text);
  write_file(dir.file("render.bat"), renderer(interpreter, render.failing));
  if (interpreter == Interpreter::dos) write_file(dir.file("FAIL.COM"), "\xb8\x01\x4c\xcd\x21");
  std::map<std::string, std::string> expected;
  for (const auto& frame : render.rendered) {
    write_file(dir.file("RUBY" + frame + ".TGA"), "old\r\n");
    expected["RUBY" + frame + ".TGA"] = "old\r\n";
  }
  std::string tried;
  for (const auto& frame : render.tried) {
    tried += frame + "\r\n";
    if (frame != render.failing) expected["RUBY" + frame + ".TGA"] = "frame " + frame + "\r\n";
  }
  const Outcome made = run_kelvor(dir.path(), render.args);
  ASSERT_EQ(made.status, 0) << made.output;

  if (interpreter == Interpreter::cmd) {
    // cmd ends with the error level of its last command: the goto to no label sets 1.
    const Outcome run = run_in_cmd(dir, "ruby.bat");
    EXPECT_EQ(run.status, render.failing.empty() ? 0 : 1) << run.output << run.errors;
  } else {
    EXPECT_EQ(run_in_dosbox(dir, "RUBY.BAT").status, 0) << "DOSBox did not finish in time";
  }
  EXPECT_EQ(read_file(dir.file("TRIED.TXT")), tried);
  EXPECT_EQ(tga_files(dir), expected);
}

bool have_sample() { return !sample_animation().empty(); }

bool have_wine() { return !std::string(KELVOR_WINE).empty(); }

bool have_dosbox() { return !std::string(KELVOR_DOSBOX).empty(); }

}  // namespace

TEST(BatchRun, WineCmd) {
  if (!have_wine()) GTEST_SKIP() << "wine is not installed";
  for (const auto& scene : SCENES) run_scene_in_cmd(scene);
}

TEST(BatchRun, WineCmdSampleAnimation) {
  if (!have_wine()) GTEST_SKIP() << "wine is not installed";
  if (!have_sample()) GTEST_SKIP() << "KELVOR_SAMPLE_ANIMATION names no animation";
  run_scene_in_cmd(SAMPLE_SCENE);
}

TEST(BatchRun, WineCmdRender) {
  if (!have_wine()) GTEST_SKIP() << "wine is not installed";
  for (const auto& render : RENDERS) run_render(render, Interpreter::cmd);
}

TEST(BatchRun, DOSBox) {
  if (!have_dosbox()) GTEST_SKIP() << "DOSBox is not installed";
  for (const auto& scene : SCENES) run_scene_in_dosbox(scene);
}

TEST(BatchRun, DOSBoxSampleAnimation) {
  if (!have_dosbox()) GTEST_SKIP() << "DOSBox is not installed";
  if (!have_sample()) GTEST_SKIP() << "KELVOR_SAMPLE_ANIMATION names no animation";
  run_scene_in_dosbox(SAMPLE_SCENE);
}

TEST(BatchRun, DOSBoxRender) {
  if (!have_dosbox()) GTEST_SKIP() << "DOSBox is not installed";
  for (const auto& render : RENDERS) run_render(render, Interpreter::dos);
}
