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

/// Bytes of a line as the scan reads it, with room for a terminator: a line is taken in
/// pieces of at most 255 bytes, each piece examined as a line of its own.
constexpr std::size_t LINE_BUFFER_SIZE = 256;

/// Bytes of the buffer that text_after returns, terminator included.
constexpr std::size_t AFTER_TEXT_SIZE = 256;

/// Reads `animation` to its end and fills a negative start_frame or end_frame of `settings`
/// from the lowest or highest frame number found, when there is one.
void read_frame_range(TextReader& animation, RunSettings& settings);

/// The next piece of a line: up to and including its LF, at most LINE_BUFFER_SIZE - 1
/// bytes. Empty at the end of the text.
std::string_view read_line(TextReader& animation);

/// The text after the first occurrence of `keyword` in `text`, which ends at its first NUL
/// if it holds one: at most AFTER_TEXT_SIZE - 1 bytes, or an empty text when there is no
/// occurrence. The result lives in one buffer that each call overwrites.
const char* text_after(std::string_view text, std::string_view keyword);
