// The batch file: one copy of the template per frame to render, in frame order, with '$'
// standing for the base name and '#' for the zero-padded frame number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <host_limits.h>

#include "common/run_settings.h"
#include "common/text_stream.h"

/// Opens the template at `path` for reading, or ends the process, after abandoning `batch`
/// when given, unless it opens as a regular file, links followed, the kind told by the file
/// opened: a folder, a device, a pipe or a socket gives no same text for every frame, and
/// /dev/zero or a serial port would never let the run end.
void open_template(TextReader& template_text, const char* path, TextWriter* batch = nullptr);

/// Writes the batch file named by `settings`: the template once for each frame from
/// start_frame to end_frame, frame_step apart, every copy ending a line; expects
/// 0 <= start_frame <= end_frame and frame_step >= 1. A template of at most
/// TEMPLATE_COPY_SIZE bytes whose expansion fits a TemplateCopy is read once; any other is
/// read again for each frame. The batch file is written whole or not at all (see
/// TextWriter): the process ends when a file cannot be opened, read or written, and a batch
/// file of that name then keeps the bytes it had.
void write_batch_file(const RunSettings& settings);

// Exposed for the tests, the fuzz targets and the benchmarks.

/// Bytes a DOS file name has for the base name's last part and the frame number together,
/// after a '$' that is directly followed by '#'.
constexpr int DOS_NAME_LIMIT = 8;

/// Bytes for a frame number's text: at most 5 digits and a terminator.
constexpr std::size_t FRAME_TEXT_SIZE = 6;

/// Bytes a marker's text may have, and the most it can take written as DOS text: a name of
/// line feeds, each one written as CR LF.
constexpr std::size_t MARKER_TEXT_LIMIT = NAME_BUFFER_SIZE - 1;
constexpr std::size_t LONGEST_MARKER_TEXT = 2 * MARKER_TEXT_LIMIT;

/// The texts that replace the markers, each at most MARKER_TEXT_LIMIT bytes.
struct MarkerTexts {
  std::string_view name;         // for '$'
  std::string_view fitted_name;  // for a '$' directly followed by '#'
  std::string_view frame;        // for '#'
};

// A template copy made in advance holds TEMPLATE_COPY_SIZE bytes and TEMPLATE_COPY_FRAMES
// frame numbers, as the host has room for (host_limits.h).

/// Where the frame numbers stand in an expansion: offsets from `origin`.
struct FramePlaces {
  const char* origin;
  std::uint32_t at[TEMPLATE_COPY_FRAMES];
  std::size_t count;
};

/// Copies of the template made in advance, for a template that reads the same every time:
/// the names in place, every line end as CR LF, and the places of the frame numbers. One
/// copy is made from the template; repeat_template_copy puts more after it, so that the
/// copies of many frames go to the batch file at once.
struct TemplateCopy {
  char text[TEMPLATE_COPY_SIZE];
  std::size_t size;         // bytes of one copy
  std::size_t copies;       // copies held one after another
  FramePlaces frames;       // the places of every copy's frame numbers, copy after copy
  std::size_t frame_width;  // bytes at each place
};

/// A byte of the template's text, or none: its end.
using TemplateByte = std::optional<char>;

/// Expands `text` into `room` as DOS text (every LF, of the template or of a marker's
/// text, as CR LF): every '#' replaced by texts.frame, every '$' by texts.fitted_name when
/// the byte after it is '#' and by texts.name otherwise. `after` is the byte that follows
/// `text`. When `frames` is given, the place of each frame number is added to it. Stops
/// early when the room, or the room in `frames`, runs out; a room of LONGEST_MARKER_TEXT
/// bytes or more always takes something, so a caller that gives at least that much each
/// time comes to the end of the text.
Copied expand_text(std::string_view text, TemplateByte after, const MarkerTexts& texts,
                   std::span<char> room, FramePlaces* frames);

/// Copies the rest of the template into `batch`, expanded with `texts`, and ends a line
/// there when the template's text does not: one frame's copy.
void expand_template(TextReader& template_text, TextWriter& batch, const MarkerTexts& texts);

/// Makes `copy` from the rest of the template as expand_template writes it, expanded with
/// `texts`, whose frame text has the width of every frame number to come. False when the
/// copy does not fit.
bool prepare_template_copy(TextReader& template_text, const MarkerTexts& texts, TemplateCopy& copy);

/// Repeats the one copy that prepare_template_copy made until `copy` holds `wanted` copies
/// (at least 1), or as many as it has room for, with their frame places; returns how many.
std::size_t repeat_template_copy(TemplateCopy& copy, std::size_t wanted);

/// Writes the first `count` copies of `copy` (1 to copy.copies) into `batch`, for the frames
/// `first`, `first + step`, ...: each frame, `digits` wide, in its copy's frame places.
void write_copies_for_frames(TemplateCopy& copy, int first, int step, std::size_t count,
                             int digits, TextWriter& batch);

/// Number of decimal digits of `end_frame` (0 or more): the width of every frame number.
int count_frame_digits(int end_frame);

/// `frame` zero-padded to `digits` digits, written into `text`.
std::string_view format_frame(int frame, int digits, char (&text)[FRAME_TEXT_SIZE]);

/// `base_name` as written before a frame number: the folder part whole, then as many whole
/// characters of the last part as fit with `frame_digits` digits in DOS_NAME_LIMIT bytes of
/// the batch file (see batch_character_size in common/host.h).
std::string_view fit_name(std::string_view base_name, int frame_digits);
