// Throughput of the two passes over bytes: the frame range scan of an animation and the
// expansion of a template into the batch file, in MB/s of text read or written.
//   cmake --workflow --preset bench && build/bench/kelvor_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "batch/batch_writer.h"
#include "common/text_stream.h"
#include "scan/frame_scan.h"

namespace {

const std::string folder = (std::filesystem::temp_directory_path() / "kelvor-bench-").string();

/// Writes `bytes` to a scratch file once and returns its name.
std::string scratch_file(const std::string& name, const std::string& bytes) {
  const std::string path = folder + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0)
    std::perror(path.c_str());
  return path;
}

/// An animation as 3ds writes it: per frame a frame line, `objects` transforms, lights, a camera.
std::string animation(int frames, int objects) {
  std::string vue = "\r\n";
  for (int f = 0; f < frames; ++f) {
    vue += "frame " + std::to_string(f) + "\r\n";
    for (int o = 0; o < objects; ++o)
      vue +=
          "transform \"Object" + std::to_string(o) +
          "\" 0.998750 -0.049979 0 0.049979 0.998750 0 0 0 1 35.500000 -12.750000 -45.125000\r\n";
    vue +=
        "spotlight \"Light01\" -909.4925 1005.9252 0 -335.7399 -182.0046 0 0.7333 0.7333 0.7333 1 "
        "9.25\r\n"
        "camera 992.2941 -2008.3781 -449.8637 0 -2.6717 -2.6534 0.75 192\r\n\r\n";
  }
  return vue;
}

/// A DOS batch template of at least `size` bytes with many markers.
std::string batch_template(std::size_t size) {
  std::string tpl;
  while (tpl.size() < size)
    tpl +=
        "rem ---- scene $, frame # ----\r\nif exist $#.tga goto done#\r\n"
        "render $.vue /frame=# /out=$#.tga /log=$.log\r\ncopy $#.tga d:\\frames\\$#.tga > nul\r\n"
        ":done#\r\n";
  return tpl;
}

void scan(benchmark::State& state) {
  const std::string bytes = animation(2000, static_cast<int>(state.range(0)));
  const std::string path = scratch_file("scan.vue", bytes);
  for (auto _ : state) {
    TextReader reader;
    if (open_text_reader(reader, path.c_str()) != FileKind::regular)
      state.SkipWithError("cannot open");
    const FoundFrames found = read_frame_numbers(reader);
    close_text_reader(reader);
    benchmark::DoNotOptimize(found.highest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(scan)->Arg(4)->Arg(40);

const MarkerTexts texts{"scene", "scene", "123"};

/// One copy of the template read from its file for each frame, as a large template is.
void expand_streamed(benchmark::State& state) {
  const std::string path =
      scratch_file("t.tpl", batch_template(static_cast<std::size_t>(state.range(0))));
  TextWriter batch;
  if (!open_text_writer(batch, "/dev/null")) state.SkipWithError("cannot open /dev/null");
  for (auto _ : state) {
    TextReader reader;
    if (open_text_reader(reader, path.c_str()) != FileKind::regular)
      state.SkipWithError("cannot open");
    expand_template(reader, batch, texts);
    close_text_reader(reader);
  }
  close_text_writer(batch);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(expand_streamed)->Arg(300)->Arg(256 * 1024);

/// One copy of the template prepared once and written for each frame.
void expand_prepared(benchmark::State& state) {
  const std::string path =
      scratch_file("t.tpl", batch_template(static_cast<std::size_t>(state.range(0))));
  static TemplateCopy copy;
  TextReader reader;
  if (open_text_reader(reader, path.c_str()) != FileKind::regular ||
      !prepare_template_copy(reader, texts, copy))
    state.SkipWithError("cannot prepare");
  close_text_reader(reader);
  TextWriter batch;
  if (!open_text_writer(batch, "/dev/null")) state.SkipWithError("cannot open /dev/null");
  for (auto _ : state) write_copies_for_frames(copy, 456, 1, 1, 3, batch);
  close_text_writer(batch);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(expand_prepared)->Arg(300)->Arg(256 * 1024);

}  // namespace

BENCHMARK_MAIN();
