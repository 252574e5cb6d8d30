#include "batch/batch_writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/file_names.h"
#include "common/host.h"
#include "common/messages.h"

namespace {

// A lambda, not a function: copy_dos_text then tests each byte inline, not through a pointer.
constexpr auto is_marker = [](char c) { return c == '$' || c == '#'; };

/// A part of the template text, and the byte that follows it.
struct TemplatePart {
  std::string_view text;
  TemplateByte after;
};

/// The template text buffered, all but its last byte, which is given as the byte after the
/// part so that a '$' at the end of the part sees what follows it. At the end of the text
/// the last byte comes alone, followed by none. Empty at the end of the text.
TemplatePart next_part(TextReader& template_text) {
  const std::string_view text = buffered_text(template_text, 2);
  if (text.size() < 2) return {text, std::nullopt};
  return {{text.data(), text.size() - 1}, text.back()};
}

/// The text that replaces `marker` when `next` follows it.
std::string_view marker_text(char marker, TemplateByte next, const MarkerTexts& texts) {
  if (marker == '#') return texts.frame;
  return next == '#' ? texts.fitted_name : texts.name;  // "$#": the name fitted to a DOS name
}

/// What a template's text may begin with when an editor saved it as UTF-8 with a byte-order
/// mark, as Notepad can: it means nothing to a batch interpreter, which would read it as
/// part of the first command of every copy.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

/// Passes over a byte-order mark at the start of the template's text.
void skip_byte_order_mark(TextReader& template_text) {
  if (buffered_text(template_text, BYTE_ORDER_MARK.size()).starts_with(BYTE_ORDER_MARK))
    use_text(template_text, BYTE_ORDER_MARK.size());
}

/// Where one copy of the template is expanded: into the batch file, which makes room as it
/// fills, or into a copy made in advance, whose room is what it has and which notes where
/// the frame numbers go. Two types rather than one with a choice, so that the expansion is
/// compiled for each: the batch file's has no frame places to look after, for every marker.
struct IntoBatch {
  TextWriter& batch;
  // A room of LONGEST_MARKER_TEXT bytes takes a marker's text whole: each part goes on.
  std::span<char> room() const { return text_room(batch, LONGEST_MARKER_TEXT); }
  void fill(std::size_t count) const { commit_text(batch, count); }
  static constexpr FramePlaces* frames() { return nullptr; }
};

struct IntoCopy {
  TemplateCopy& copy;
  std::span<char> room() const { return std::span(copy.text).subspan(copy.size); }
  void fill(std::size_t count) const { copy.size += count; }
  FramePlaces* frames() const { return &copy.frames; }
};

/// Expands the rest of the template into `target`, without a byte-order mark at its start:
/// one frame's copy. A template without a final line feed still gives copies that each end
/// a line, so that no command or label runs into the next copy's first line. False when
/// the room ran out first.
template <typename Target>
bool expand_copy(TextReader& template_text, const MarkerTexts& texts, const Target& target) {
  skip_byte_order_mark(template_text);
  TemplateByte last_byte;
  for (TemplatePart part; !(part = next_part(template_text)).text.empty();) {
    const Copied done =
        expand_text(part.text, part.after, texts, target.room(), target.frames());
    if (done.read == 0) return false;
    last_byte = part.text[done.read - 1];
    use_text(template_text, done.read);
    target.fill(done.written);
  }
  if (!last_byte || *last_byte == '\n') return true;
  const Copied line_end = copy_dos_text("\n", target.room());
  target.fill(line_end.written);
  return line_end.read == 1;
}

/// Puts the `width` digits at `digits` at `at`. For speed alone: a copy of a size the
/// compiler knows is a few moves, where a call to copy so few bytes costs more than them.
void put_digits(char* at, const char* digits, std::size_t width) {
  switch (width) {
    case 1: std::memcpy(at, digits, 1); break;
    case 2: std::memcpy(at, digits, 2); break;
    case 3: std::memcpy(at, digits, 3); break;
    case 4: std::memcpy(at, digits, 4); break;
    default: std::memcpy(at, digits, width); break;
  }
}

/// Why the template `path` could not be opened: the host's reason, with the files that have
/// its name in other letter case.
Cause why_template_missing(const char* path, const TextReader& template_text) {
  const char* const others = list_other_letter_cases(path);
  const char* const reason = system_error_text(text_error(template_text));
  if (*others != '\0')
    return because("%s: %s; in other letter case: %s; name one with -t", path, reason, others);
  return because("%s: %s", path, reason);
}

/// Ends the run for a template that cannot be opened as a regular file, for the reason
/// `kind` gives, after abandoning `batch`, if given.
[[noreturn]] void fail_on_template(const char* path, const TextReader& template_text, FileKind kind,
                                   TextWriter* batch) {
  const Cause cause =
      kind == FileKind::missing ? why_template_missing(path, template_text) : Cause{};
  if (batch != nullptr) abandon_text_writer(*batch);
  if (kind == FileKind::missing) fail_because(cause, "Unable to open template file '%s'\n", path);
  fail_with_message("\nUnable to read template file '%s' (%s)\n", path, describe_kind(kind));
}

/// Ends the run for a template that could not be read to its end, for the host's reason
/// `error`, after abandoning `batch`.
[[noreturn]] void fail_on_template_read(const char* path, int error, TextWriter& batch) {
  const Cause cause = because("%s: %s", path, system_error_text(error));
  abandon_text_writer(batch);
  fail_because(cause, "\nUnable to read template file '%s'\n", path);
}

/// Makes `copy` from the template file when it fits. False when the template is to be read
/// for every frame, which also reports any failure.
bool prepare_copy_from_file(const char* path, const MarkerTexts& texts, TemplateCopy& copy) {
  if (file_size(path) > sizeof copy.text) return false;  // not worth a try
  TextReader template_text;
  if (open_text_reader(template_text, path, Accept::regular_file) != FileKind::regular)
    return false;
  const bool fits = prepare_template_copy(template_text, texts, copy);
  return close_text_reader(template_text) && fits;
}

/// Writes one frame's copy of the template, read from its file. Returns the host's code for
/// why the template could not be read to its end, or 0: the caller makes the cause once the
/// reader is gone, so that on DOS the two do not add up on the deepest stack.
int write_template_from_file(const RunSettings& settings, const MarkerTexts& texts,
                             TextWriter& batch) {
  TextReader template_text;
  open_template(template_text, settings.template_path, &batch);
  expand_template(template_text, batch, texts);
  close_text_reader(template_text);
  return text_error(template_text);
}

/// Why the batch file `path` could not be opened or written in full: the host's reason, and
/// where the whole of it was kept, when it was.
Cause why_batch_failed(const char* path, const TextWriter& batch) {
  const char* const reason = system_error_text(text_error(batch));
  if (const char* const kept = kept_text_file(batch))
    return because("%s: %s; the whole batch file is in %s", path, reason, kept);
  return because("%s: %s", path, reason);
}

TemplateCopy template_copy;

}  // namespace

void open_template(TextReader& template_text, const char* path, TextWriter* batch) {
  const FileKind kind = open_text_reader(template_text, path, Accept::regular_file);
  if (kind != FileKind::regular) fail_on_template(path, template_text, kind, batch);
}

void write_batch_file(const RunSettings& settings) {
  TextWriter batch;
  if (!open_text_writer(batch, settings.output_path)) {
    // This message has always ended without a line feed; it stays so.
    fail_because(why_batch_failed(settings.output_path, batch), "Unable to open output file '%s'",
                 settings.output_path);
  }
  print_message("Output to: %s\n", settings.output_path);

  const int digits = count_frame_digits(settings.end_frame);
  char frame_text[FRAME_TEXT_SIZE];
  MarkerTexts texts;
  texts.name = settings.base_name;
  texts.fitted_name = fit_name(texts.name, digits);
  texts.frame = format_frame(settings.start_frame, digits, frame_text);
  const bool prepared = prepare_copy_from_file(settings.template_path, texts, template_copy);
  // The frames count in int: near 32767 the step may carry them past any 16-bit value.
  const int step = settings.frame_step;
  const int frame_count = (settings.end_frame - settings.start_frame) / step + 1;
  const auto frames = static_cast<std::size_t>(frame_count);
  // As many copies as fill COPIES_WRITTEN_AT_ONCE bytes, no fewer than the writer passes
  // straight to the file: each write then takes no copy of its own.
  if (prepared && template_copy.size > 0)
    repeat_template_copy(template_copy,
                         std::min(frames, COPIES_WRITTEN_AT_ONCE / template_copy.size + 1));
  // After a failed write the rest would be lost too: the run stops there.
  for (std::size_t done = 0; done < frames && text_error(batch) == 0;) {
    const int frame = settings.start_frame + static_cast<int>(done) * step;
    if (prepared) {
      const std::size_t count = std::min(template_copy.copies, frames - done);
      write_copies_for_frames(template_copy, frame, step, count, digits, batch);
      done += count;
    } else {
      texts.frame = format_frame(frame, digits, frame_text);
      if (const int error = write_template_from_file(settings, texts, batch))
        fail_on_template_read(settings.template_path, error, batch);
      ++done;
    }
  }
  if (!close_text_writer(batch))
    fail_because(why_batch_failed(settings.output_path, batch),
                 "\nUnable to write output file '%s'\n", settings.output_path);
}

Copied expand_text(std::string_view text, TemplateByte after, const MarkerTexts& texts,
                   std::span<char> room, FramePlaces* frames) {
  Copied done;
  while (done.read < text.size()) {
    const std::string_view rest(text.data() + done.read, text.size() - done.read);
    const Copied run = copy_dos_text(rest, room.subspan(done.written), is_marker);
    done.read += run.read;
    done.written += run.written;
    const std::size_t marker = run.read;
    if (marker == rest.size() || !is_marker(rest[marker])) break;  // the text or the room is out

    const bool frame = rest[marker] == '#';
    const TemplateByte next = marker + 1 < rest.size() ? TemplateByte(rest[marker + 1]) : after;
    const std::string_view replacement = marker_text(rest[marker], next, texts);
    if (frame && frames != nullptr && frames->count == std::size(frames->at)) break;
    const Copied copied = copy_dos_text(replacement, room.subspan(done.written));
    if (copied.read < replacement.size()) break;  // a marker's text goes in whole or not at all
    if (frame && frames != nullptr)
      frames->at[frames->count++] =
          static_cast<std::uint32_t>(room.data() + done.written - frames->origin);
    done.written += copied.written;
    ++done.read;
  }
  return done;
}

void expand_template(TextReader& template_text, TextWriter& batch, const MarkerTexts& texts) {
  expand_copy(template_text, texts, IntoBatch{batch});
}

bool prepare_template_copy(TextReader& template_text, const MarkerTexts& texts,
                           TemplateCopy& copy) {
  copy.size = 0;
  copy.copies = 1;
  copy.frames.origin = copy.text;
  copy.frames.count = 0;
  copy.frame_width = texts.frame.size();
  return expand_copy(template_text, texts, IntoCopy{copy});
}

std::size_t repeat_template_copy(TemplateCopy& copy, std::size_t wanted) {
  const std::size_t places = copy.frames.count / copy.copies;
  std::size_t fit = copy.size == 0 ? wanted : sizeof copy.text / copy.size;
  if (places > 0) fit = std::min(fit, std::size(copy.frames.at) / places);
  for (; copy.copies < std::min(wanted, fit); ++copy.copies) {
    const std::size_t at = copy.copies * copy.size;
    std::memcpy(copy.text + at, copy.text, copy.size);
    for (std::size_t i = 0; i < places; ++i)
      copy.frames.at[copy.frames.count++] = static_cast<std::uint32_t>(copy.frames.at[i] + at);
  }
  return copy.copies;
}

void write_copies_for_frames(TemplateCopy& copy, int first, int step, std::size_t count,
                             int digits, TextWriter& batch) {
  const std::size_t places = copy.frames.count / copy.copies;
  char frame_text[FRAME_TEXT_SIZE];
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view frame =
        format_frame(first + static_cast<int>(k) * step, digits, frame_text);
    const std::size_t width = std::min(frame.size(), copy.frame_width);
    for (std::size_t i = k * places; i < (k + 1) * places; ++i)
      put_digits(copy.text + copy.frames.at[i], frame.data(), width);
  }
  write_as_is(batch, std::string_view(copy.text, count * copy.size));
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
  // The last part alone: whether it is UTF-8 is its own matter, not its folder's.
  std::string_view last_part = base_name;
  last_part.remove_prefix(find_last_part(base_name, batch_character_size));
  const auto room = static_cast<std::size_t>(std::max(DOS_NAME_LIMIT - frame_digits, 0));
  std::size_t end = 0;  // after the last whole character that fits
  while (end < last_part.size()) {
    const std::size_t next = end + batch_character_size(last_part, end);
    if (next > room) break;
    end = next;
  }
  return {base_name.data(), base_name.size() - last_part.size() + end};
}
