#include "batch/batch_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "common/failure.h"

namespace {

/// Fails with the message "<what> '<path>'".
[[noreturn]] void fail_naming_file(const char* what, const char* path) {
  char message[64 + NAME_BUFFER_SIZE];
  std::snprintf(message, sizeof message, "%s '%s'", what, path);
  fail_with_message(message, 1);
}

/// Closes the batch file, keeping what was written, then fails as fail_naming_file does.
[[noreturn]] void abandon_batch_file(TextWriter& batch, const char* what, const char* path) {
  close_text_writer(batch);
  fail_naming_file(what, path);
}

/// Where the places of the frame numbers go while a copy is prepared.
struct FramePlaces {
  std::uint32_t* places;
  std::size_t count;
  std::size_t capacity;
};

/// Expands template text into `out`, which has room for `room` bytes: the markers replaced
/// by `texts`, every LF (of the template or of a text) as CR LF. Stops at the end of the text, when the room left might not
/// hold the text of the next byte, or when `places` (if given) is full. Returns the bytes
/// written; the template stands at the first byte not expanded.
std::size_t expand_text(TextReader& template_text, const MarkerTexts& texts, char* out,
                        std::size_t room, FramePlaces* places) {
  // The most one template byte can give: a marker text made of line ends.
  constexpr std::size_t longest = 2 * MARKER_TEXT_LIMIT;
  if (room < longest) return 0;
  const std::size_t last = room - longest;  // any one byte's text fits after it
  std::size_t size = 0;
  const auto put = [out, &size](std::string_view text) {
    for (const char c : text.substr(0, MARKER_TEXT_LIMIT)) {
      if (c == '\n') out[size++] = '\r';
      out[size++] = c;
    }
  };
  bool full = false;
  while (!full && size <= last && fill_text_reader(template_text)) {
    const char* const bytes = template_text.buffer;
    std::size_t next = template_text.next;
    std::size_t limit = template_text.limit;
    while (next < limit && size <= last) {
      const char c = bytes[next++];
      if (c == '\n') {
        out[size++] = '\r';
        out[size++] = '\n';
      } else if (c == '#') {
        if (places != nullptr) {
          full = places->count == places->capacity;
          if (full) {
            --next;
            break;
          }
          places->places[places->count++] = static_cast<std::uint32_t>(size);
        }
        put(texts.frame);
      } else if (c == '$') {
        // The byte after '$' stays in the template, to be handled in its turn; looking at it
        // may bring in the next block.
        template_text.next = next;
        put(peek_char(template_text) == '#' ? texts.fitted_name : texts.name);
        next = template_text.next;
        limit = template_text.limit;
      } else {
        out[size++] = c;
      }
    }
    template_text.next = next;
  }
  return size;
}

/// Makes `copy` from the template file when it reads the same every time and fits. False
/// when the template is to be read for every frame, which also reports any failure.
bool prepare_template_copy(const char* path, const MarkerTexts& texts, TemplateCopy& copy) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) > sizeof copy.bytes || error)
    return false;
  TextReader template_text;
  if (!open_text_reader(template_text, path)) return false;
  const bool fits = prepare_copy(template_text, texts, copy);
  return close_text_reader(template_text) && fits;
}

/// One copy of the template read from its file.
void stream_template(const RunSettings& settings, const MarkerTexts& texts, TextWriter& batch) {
  TextReader template_text;
  if (!open_text_reader(template_text, settings.template_path)) {
    close_text_writer(batch);
    std::printf("Unable to open template file '%s'\n", settings.template_path);
    end_process(1);
  }
  expand_template(template_text, batch, texts);
  if (!close_text_reader(template_text))
    abandon_batch_file(batch, "Unable to read template file", settings.template_path);
}

}  // namespace

void write_batch_file(const RunSettings& settings) {
  const int digits = count_frame_digits(settings.end_frame);
  TextWriter batch;
  if (!open_text_writer(batch, settings.output_path)) {
    std::printf("Unable to open output file '%s'", settings.output_path);
    end_process(1);
  }
  std::printf("Output to: %s\n", settings.output_path);

  MarkerTexts texts;
  texts.name = settings.base_name;
  texts.fitted_name = fit_name(texts.name, digits);
  char frame_text[FRAME_TEXT_SIZE];
  texts.frame = format_frame(settings.start_frame, digits, frame_text);
  static TemplateCopy copy;
  const bool prepared = prepare_template_copy(settings.template_path, texts, copy);
  // The frame counts in int: near 32767 the step may carry it past any 16-bit value.
  for (int frame = settings.start_frame; frame <= settings.end_frame; frame += settings.frame_step) {
    texts.frame = format_frame(frame, digits, frame_text);
    if (prepared)
      write_copy(copy, texts.frame, batch);
    else
      stream_template(settings, texts, batch);
    if (batch.failed) abandon_batch_file(batch, "Unable to write output file", settings.output_path);
  }
  if (!close_text_writer(batch)) fail_naming_file("Unable to write output file", settings.output_path);
}

void expand_template(TextReader& template_text, TextWriter& batch, const MarkerTexts& texts) {
  do {
    if (sizeof batch.buffer - batch.used < 2 * MARKER_TEXT_LIMIT) flush_text_writer(batch);
    batch.used += expand_text(template_text, texts, batch.buffer + batch.used,
                              sizeof batch.buffer - batch.used, nullptr);
  } while (fill_text_reader(template_text));
}

bool prepare_copy(TextReader& template_text, const MarkerTexts& texts, TemplateCopy& copy) {
  FramePlaces places{copy.frame_places, 0, std::size(copy.frame_places)};
  copy.size = expand_text(template_text, texts, copy.bytes, sizeof copy.bytes, &places);
  copy.frame_count = places.count;
  copy.frame_width = texts.frame.size();
  return !fill_text_reader(template_text);  // the whole text is in
}

void write_copy(TemplateCopy& copy, std::string_view frame, TextWriter& batch) {
  const std::size_t width = std::min(frame.size(), copy.frame_width);
  for (std::size_t i = 0; i < copy.frame_count; ++i)
    std::memcpy(copy.bytes + copy.frame_places[i], frame.data(), width);
  write_dos_text(batch, std::string_view(copy.bytes, copy.size));
}

int count_frame_digits(int end_frame) {
  int digits = 1;
  for (; end_frame >= 10; end_frame /= 10) ++digits;
  return digits;
}

std::string_view format_frame(int frame, int digits, char (&text)[FRAME_TEXT_SIZE]) {
  const int length = std::min(digits, static_cast<int>(sizeof text) - 1);
  for (int i = length - 1; i >= 0; --i, frame /= 10) text[i] = static_cast<char>('0' + frame % 10);
  text[length] = '\0';
  return std::string_view(text, static_cast<std::size_t>(length));
}

std::string_view fit_name(std::string_view base_name, int frame_digits) {
  const std::size_t separator = base_name.find_last_of("\\/:");
  const std::size_t directory = separator == std::string_view::npos ? 0 : separator + 1;
  const auto room = static_cast<std::size_t>(std::max(DOS_NAME_LIMIT - frame_digits, 0));
  return base_name.substr(0, directory + std::min(base_name.size() - directory, room));
}
