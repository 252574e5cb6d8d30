#include "scan/frame_scan.h"

#include <cstdint>
#include <string_view>

#include "common/file_names.h"
#include "common/host.h"
#include "common/messages.h"
#include "common/parse_int16.h"

namespace {

// What a line that carries a frame number begins with; the number follows it.
constexpr std::string_view FRAME_KEYWORD = "frame";

// Start values of the lowest and highest frame number seen; each also marks "none seen".
constexpr std::int16_t NO_LOWEST_FRAME = 32767;
constexpr std::int16_t NO_HIGHEST_FRAME = -32767;

/// True for a kind of file that is refused as the animation: a device, which may never
/// end, and a socket, which cannot be opened.
bool is_refused(FileKind kind) { return kind == FileKind::device || kind == FileKind::socket; }

[[noreturn]] void fail_on_kind(const char* path, FileKind kind) {
  fail_because(because("name another animation with -a (one that does not exist will do when -s "
                       "and -e give the frames)"),
               "\nUnable to read animation file '%s' (%s)\n", path, describe_kind(kind));
}

/// Why the animation could not be read for its frames: the host's reason, with the files
/// that have its name in other letter case, or, when the template is missing too, that the
/// scene name is likely mistyped.
Cause why_animation_unread(const RunSettings& settings, int error) {
  const char* const path = settings.animation_path;
  const char* const others = list_other_letter_cases(path);
  if (*others != '\0')
    return because("%s: %s; in other letter case: %s; name one with -a, or give the frames "
                   "with -s and -e", path, system_error_text(error), others);
  if (file_kind(path) == FileKind::missing &&
      file_kind(settings.template_path) == FileKind::missing)
    return because("neither %s nor %s exists: check the scene's name; to render without an "
                   "animation, give the frames with -s and -e", path, settings.template_path);
  return because("%s: %s; name the animation with -a, or give the frames with -s and -e", path,
                 system_error_text(error));
}

/// Why the animation gave no frame number, when that is known.
Cause why_no_frame(const RunSettings& settings, const FoundFrames& found) {
  if (found.error != 0) return why_animation_unread(settings, found.error);
  if (!found.lowest && !found.highest)
    return because("%s has no line that begins with \"frame\"; give the frames with -s and -e",
                   settings.animation_path);
  return {};
}

}  // namespace

FoundFrames scan_animation(const char* path) {
  // Not even opened: AUX would wait.
  if (const FileKind kind = file_kind(path); is_refused(kind)) fail_on_kind(path, kind);
  TextReader animation;
  const FileKind kind = open_text_reader(animation, path);
  if (kind == FileKind::missing) return {std::nullopt, std::nullopt, text_error(animation)};
  if (is_refused(kind)) fail_on_kind(path, kind);  // named something else a moment ago
  FoundFrames found = read_frame_numbers(animation);
  close_text_reader(animation);
  found.error = text_error(animation);
  return found;
}

void complete_frame_range(RunSettings& settings, const FoundFrames& found) {
  if (settings.start_frame < 0 && found.lowest) settings.start_frame = *found.lowest;
  if (settings.end_frame < 0 && found.highest) settings.end_frame = *found.highest;
  if (settings.start_frame < 0)
    fail_because(why_no_frame(settings, found), "\nNo start frame specified\n");
  if (settings.end_frame < 0)
    fail_because(why_no_frame(settings, found), "\nNo end frame specified\n");

  print_message("Generating frames %d through %d", settings.start_frame, settings.end_frame);
  if (settings.frame_step > 1) print_message(" (every %d frames)", settings.frame_step);
  print_message("\n");
  if (settings.start_frame > settings.end_frame) fail_with_message("\nNo frames generated.\n");
}

FoundFrames read_frame_numbers(TextReader& animation) {
  struct Range {
    std::int16_t lowest = NO_LOWEST_FRAME;
    std::int16_t highest = NO_HIGHEST_FRAME;
  } range;
  const TakePiece take_frame_line = [](std::string_view line, void* context) {
    // The number after the keyword (remove_prefix, as substr's check would need the C++ runtime).
    line.remove_prefix(FRAME_KEYWORD.size());
    const std::int16_t frame = parse_int16(line);
    auto& seen = *static_cast<Range*>(context);
    if (frame < seen.lowest) seen.lowest = frame;
    if (frame > seen.highest) seen.highest = frame;
  };
  take_line_pieces(animation, LINE_PIECE_LIMIT, FRAME_KEYWORD, take_frame_line, &range);
  FoundFrames found;
  if (range.lowest != NO_LOWEST_FRAME) found.lowest = range.lowest;
  if (range.highest != NO_HIGHEST_FRAME) found.highest = range.highest;
  return found;
}
