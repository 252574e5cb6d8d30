#include "scan/frame_scan.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/failure.h"
#include "common/parse_int16.h"
#include "common/text_stream.h"

namespace {

// Start values of the lowest and highest frame number seen; each also marks "none seen".
constexpr std::int16_t NO_LOWEST_FRAME = 32767;
constexpr std::int16_t NO_HIGHEST_FRAME = -32767;

}  // namespace

void read_frame_range(TextReader& animation, RunSettings& settings) {
  std::int16_t lowest = NO_LOWEST_FRAME;
  std::int16_t highest = NO_HIGHEST_FRAME;
  char line[LINE_BUFFER_SIZE];
  while (read_line(animation, line, sizeof line) > 0) {
    if (std::strncmp(line, "frame", 5) != 0) continue;
    const std::int16_t frame = parse_int16(text_after(line, "frame"));
    if (frame < lowest) lowest = frame;
    if (frame > highest) highest = frame;
  }
  if (settings.start_frame < 0 && lowest != NO_LOWEST_FRAME) settings.start_frame = lowest;
  if (settings.end_frame < 0 && highest != NO_HIGHEST_FRAME) settings.end_frame = highest;
}

void scan_frame_range(RunSettings& settings) {
  TextReader animation;
  if (open_text_reader(animation, settings.animation_path)) {
    read_frame_range(animation, settings);
    close_text_reader(animation);  // a read error ends the file like its end
  }
  if (settings.start_frame < 0) fail_with_message("No start frame specified", 1);
  if (settings.end_frame < 0) fail_with_message("No end frame specified", 1);

  std::printf("Generating frames %d through %d", settings.start_frame, settings.end_frame);
  if (settings.frame_step > 1) std::printf(" (every %d frames)", settings.frame_step);
  std::fputs("\n", stdout);
}

const char* text_after(const char* text, const char* keyword) {
  static char after[AFTER_TEXT_SIZE];
  std::memset(after, 0, sizeof after);
  if (const char* found = std::strstr(text, keyword))
    std::strncpy(after, found + std::strlen(keyword), sizeof after - 1);
  return after;
}
