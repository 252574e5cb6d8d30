// The frame range: the lowest and highest frame numbers of the animation file, and the
// range to render that the command line and they make together, reported before the batch
// file is written. Of the animation format only this is known: a line beginning with
// "frame" carries a frame number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/run_settings.h"
#include "common/text_stream.h"

/// The lowest and highest frame numbers of an animation file, each empty when it has none.
/// The scan starts from 32767 and -32767, which also stand for none, so that a file whose
/// only frame is 32767 has no lowest frame, and one whose only frame is -32767 no highest.
struct FoundFrames {
  std::optional<std::int16_t> lowest;
  std::optional<std::int16_t> highest;
  int error = 0;  // the host's code for why the file could not be opened or read to its end
};

/// Reads the animation file at `path` to its end, whatever the command line gave. A file
/// that cannot be opened has no frames, which is not an error by itself, and a read error
/// ends it as its end does. Ends the process when it is a device, which may never end
/// (/dev/zero) or never answer (a serial port, a console), or a socket, which no one opens;
/// a pipe is read to its end.
FoundFrames scan_animation(const char* path);

/// Gives a start_frame or end_frame of `settings` that was not given (negative) the lowest
/// or highest frame found. Ends the process when either is still missing, saying why the
/// animation gave none when it could not be read (naming the files that have its name in
/// other letter case, or saying that the scene name is likely mistyped when the template is
/// missing too) or has no frame lines; otherwise prints the range (and a step above 1), then
/// ends the process when its first frame comes after its last.
void complete_frame_range(RunSettings& settings, const FoundFrames& found);

// Exposed for the tests, the fuzz targets and the benchmarks.

/// Bytes of text in a piece of a line as the scan reads it: a longer line is taken in
/// pieces of this many bytes, each one examined as a line of its own.
constexpr std::size_t LINE_PIECE_LIMIT = 255;

/// The lowest and highest frame numbers of `animation`, read to its end.
FoundFrames read_frame_numbers(TextReader& animation);
