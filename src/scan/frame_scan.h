// The frame range: the lowest and highest frame numbers of the animation file complete a
// range the command line left open, and the range is reported. Of the animation format
// only this is known: a line beginning with "frame" carries a frame number.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/run_settings.h"
#include "common/text_stream.h"

/// Fills a negative start_frame or end_frame of `settings` from the lowest or highest
/// frame number in the animation file, which is read even when both were given and is
/// not an error when it cannot be opened. Ends the process when either is still negative;
/// otherwise prints the range (and a step above 1).
void scan_frame_range(RunSettings& settings);

// Exposed for the tests, the fuzz targets and the benchmarks.

/// Bytes of text in a piece of a line as the scan reads it: a longer line is taken in
/// pieces of this many bytes, each one examined as a line of its own.
constexpr std::size_t LINE_PIECE_LIMIT = 255;

/// Reads `animation` to its end and fills a negative start_frame or end_frame of `settings`
/// from the lowest or highest frame number found, when there is one.
void read_frame_range(TextReader& animation, RunSettings& settings);
