// Fuzzes the batch writer and template expansion. The input is
//   byte 0      base name length (low 7 bits, at most 79)
//   bytes 1-2   first frame (15 bits, little-endian)
//   byte 3      frames: low 4 bits how far the last frame lies after the first, high 4 bits
//               step - 1
//   byte 4      0xF0 and above: the template starts with filler bytes that end 1 to 16 bytes
//               (byte 4 - 0xEF) before the end of the reader's 64 KiB block, so that the
//               fuzzer's bytes meet it; at most two frames are written then, to keep each
//               run fast. Other values: no filler
//   then the base name, then the template (which may begin with a byte-order mark).
// The real write_batch_file writes the batch file from those (a template this small is
// prepared once), and so does expand_template reading the template for every frame; a plain
// byte-at-a-time reading of the rules must give the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "batch/batch_writer.h"
#include "common/utf8.h"
#include "fuzz_support.h"
#include "run_ended.h"

namespace {

constexpr std::size_t HEADER_SIZE = 5;
constexpr std::size_t READER_BLOCK = 65536;

/// The base name fitted before a frame number of `digits` digits: the folder part whole,
/// then the whole characters of the last component that fit in 8 - digits bytes; a
/// character is a UTF-8 sequence when the last component is UTF-8, a byte otherwise.
std::string model_fitted_name(const std::string& name, std::size_t digits) {
  std::size_t component = 0;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') component = i + 1;
  const bool utf8 = is_utf8(name.substr(component));
  std::string fitted = name.substr(0, component);
  for (std::size_t i = component; i < name.size();) {
    const std::size_t size = utf8 ? utf8_character_size(name[i]) : 1;
    if (fitted.size() - component + size + digits > 8) break;
    fitted.append(name, i, size);
    i += size;
  }
  return fitted;
}

/// The batch file by the rules, byte at a time.
std::string model_batch(const std::string& raw_template, const std::string& name, int start,
                        int end, int step) {
  std::string text;  // the template as read: CR dropped, ended by 0x1A
  for (char c : raw_template) {
    if (c == 0x1A) break;
    if (c != '\r') text.push_back(c);
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // a byte-order mark at its start
  const std::size_t digits = std::to_string(end).size();
  std::string expanded;
  for (long frame = start; frame <= end; frame += step) {
    std::string number = std::to_string(frame);
    number.insert(0, digits - number.size(), '0');
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '#') {
        expanded += number;
      } else if (text[i] == '$') {
        const bool before_number = i + 1 < text.size() && text[i + 1] == '#';
        expanded += before_number ? model_fitted_name(name, digits) : name;
      } else {
        expanded.push_back(text[i]);
      }
    }
    if (!text.empty() && text.back() != '\n') expanded.push_back('\n');  // every copy ends a line
  }
  std::string batch;  // every LF written as CR LF
  for (char c : expanded) {
    if (c == '\n') batch.push_back('\r');
    batch.push_back(c);
  }
  return batch;
}

/// The batch file with the template expanded from its file for every frame, as a template
/// too big to be prepared once is; write_batch_file prepares every template this target makes.
std::string streamed_batch(const RunSettings& settings, const std::string& output_path) {
  const int digits = count_frame_digits(settings.end_frame);
  char frame_text[FRAME_TEXT_SIZE];
  MarkerTexts texts{settings.base_name, fit_name(settings.base_name, digits), {}};
  TextWriter batch;
  if (!open_text_writer(batch, output_path.c_str()))
    finding("cannot create the streamed batch file");
  for (int frame = settings.start_frame; frame <= settings.end_frame;
       frame += settings.frame_step) {
    TextReader template_text;
    if (open_text_reader(template_text, settings.template_path) != FileKind::regular)
      finding("cannot open the template");
    texts.frame = format_frame(frame, digits, frame_text);
    expand_template(template_text, batch, texts);
    close_text_reader(template_text);
  }
  if (!close_text_writer(batch)) finding("cannot write the streamed batch file");
  return read_scratch_file(output_path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  silence_standard_output();
  static const std::string template_path = scratch_path("batch.tpl");
  static const std::string output_path = scratch_path("batch.bat");
  if (size < HEADER_SIZE) return 0;
  const std::size_t name_length = std::min<std::size_t>(data[0] & 0x7F, NAME_BUFFER_SIZE - 1);
  if (size < HEADER_SIZE + name_length) return 0;

  RunSettings settings;
  settings.start_frame = static_cast<std::int16_t>((data[1] | data[2] << 8) & 0x7FFF);
  settings.end_frame =
      static_cast<std::int16_t>(std::min(32767, settings.start_frame + (data[3] & 0x0F)));
  settings.frame_step = static_cast<std::int16_t>(1 + (data[3] >> 4));
  const bool filler = data[4] >= 0xF0;
  if (filler)
    settings.end_frame = static_cast<std::int16_t>(
        std::min(+settings.end_frame, settings.start_frame + settings.frame_step));
  std::string name(reinterpret_cast<const char*>(data + HEADER_SIZE), name_length);
  std::replace(name.begin(), name.end(), '\0', '_');  // an argument holds no NUL
  std::memcpy(settings.base_name, name.c_str(), name.size() + 1);
  std::memcpy(settings.template_path, template_path.c_str(), template_path.size() + 1);
  std::memcpy(settings.output_path, output_path.c_str(), output_path.size() + 1);

  std::string raw_template(filler ? READER_BLOCK - (data[4] - 0xEFu) : 0, 'f');
  raw_template.append(reinterpret_cast<const char*>(data + HEADER_SIZE + name_length),
                      size - HEADER_SIZE - name_length);
  write_scratch_file(template_path, reinterpret_cast<const std::uint8_t*>(raw_template.data()),
                     raw_template.size());

  const int first_free = lowest_free_descriptor();
  try {
    write_batch_file(settings);
  } catch (const RunEnded&) {
    finding("writing a batch file from a readable template failed");
  }
  if (lowest_free_descriptor() != first_free) finding("the batch writer left a file open");
  const std::string model = model_batch(raw_template, name, settings.start_frame,
                                        settings.end_frame, settings.frame_step);
  if (read_scratch_file(output_path) != model) finding("the batch file differs from the model");
  if (streamed_batch(settings, output_path) != model)
    finding("the template expanded for each frame differs from the model");
  return 0;
}
