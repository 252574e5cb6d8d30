// The batch file: one copy of the template per frame to render, in frame order, with '$'
// standing for the base name and '#' for the zero-padded frame number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/run_settings.h"
#include "common/text_stream.h"

/// Characters a DOS file name has for the base name and the frame number together,
/// after a '$' that is directly followed by '#'.
constexpr int DOS_NAME_LIMIT = 8;

/// Bytes for a frame number's text: at most 5 digits and a terminator.
constexpr std::size_t FRAME_TEXT_SIZE = 6;

/// The texts that replace the markers in one copy of the template, each at most
/// MARKER_TEXT_LIMIT bytes (a longer one is cut there).
constexpr std::size_t MARKER_TEXT_LIMIT = NAME_BUFFER_SIZE - 1;
struct MarkerTexts {
  std::string_view name;         // for '$'
  std::string_view fitted_name;  // for a '$' directly followed by '#'
  std::string_view frame;        // for '#'
};

/// Bytes of a prepared copy of the template, and frame numbers it may hold. A template whose
/// copy does not fit is read again for every frame instead.
constexpr std::size_t TEMPLATE_COPY_SIZE = 512 * 1024;
constexpr std::size_t TEMPLATE_COPY_FRAMES = 64 * 1024;

/// One copy of the template made in advance, for a template that reads the same every time:
/// the names in place, every line end as CR LF, and the places of the frame numbers.
struct TemplateCopy {
  char bytes[TEMPLATE_COPY_SIZE];
  std::size_t size = 0;
  std::uint32_t frame_places[TEMPLATE_COPY_FRAMES];
  std::size_t frame_count = 0;
  std::size_t frame_width = 0;
};

/// Creates the batch file named by `settings` and writes the template into it once for each
/// frame from start_frame to end_frame, frame_step apart. Expects
/// 0 <= start_frame <= end_frame and frame_step >= 1. A template that is a regular file no
/// larger than TEMPLATE_COPY_SIZE, whose copy fits a TemplateCopy, is read once; any other is
/// read again for each frame.
/// Ends the process when a file cannot be
/// opened, read or written; the batch file then keeps the copies written before.
void write_batch_file(const RunSettings& settings);

/// Copies the rest of `template_text` into `batch` with the markers replaced by `texts`.
void expand_template(TextReader& template_text, TextWriter& batch, const MarkerTexts& texts);

/// Reads the rest of `template_text` into `copy`, with the markers replaced by `texts` and
/// every LF as CR LF. False when the copy does not fit.
bool prepare_copy(TextReader& template_text, const MarkerTexts& texts, TemplateCopy& copy);

/// Writes `copy` into `batch` with `frame`, as wide as the frame text the copy was prepared
/// with, in every frame number's place.
void write_copy(TemplateCopy& copy, std::string_view frame, TextWriter& batch);

/// Number of decimal digits of `end_frame` (0 or more): the width of every frame number.
int count_frame_digits(int end_frame);

/// `frame` zero-padded to `digits` digits, written into `text`.
std::string_view format_frame(int frame, int digits, char (&text)[FRAME_TEXT_SIZE]);

/// `base_name` as written before a frame number: the directory part whole, the final
/// component cut so that it and `frame_digits` digits fill at most DOS_NAME_LIMIT characters.
std::string_view fit_name(std::string_view base_name, int frame_digits);
