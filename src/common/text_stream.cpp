#include "common/text_stream.h"

#include <algorithm>
#include <cstring>

#include "common/host.h"

namespace {

constexpr char DOS_END_OF_FILE = 0x1A;

/// Bytes that find_line_piece reads at a time: few enough that they are still in the
/// processor's first-level cache (32 KiB or more) when it looks through them again.
constexpr std::size_t LINE_SEARCH_READ = std::size_t{16} * 1024;

/// Removes every CR from the `size` bytes at `text` and returns how many bytes are left.
std::size_t drop_carriage_returns(char* text, std::size_t size) {
  char* const end = text + size;
  char* out = static_cast<char*>(std::memchr(text, '\r', size));
  if (out == nullptr) return size;
  for (const char* in = out + 1; in < end;) {
    const char* cr = static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    const char* run_end = cr != nullptr ? cr : end;
    std::memmove(out, in, static_cast<std::size_t>(run_end - in));
    out += run_end - in;
    in = run_end + 1;
  }
  return static_cast<std::size_t>(out - text);
}

/// True when `text`, up to `end`, begins with short lines: two line ends within 512 bytes.
/// In such lines the search of find_line_piece goes by many lines at once; in long ones,
/// finding the end of each line costs less than a search through every byte.
bool begins_with_short_lines(const char* text, const char* end) {
  constexpr int lines = 2;
  const char* const stop = text + std::min(static_cast<std::ptrdiff_t>(512), end - text);
  for (int i = 0; i < lines; ++i) {
    const void* lf = std::memchr(text, '\n', static_cast<std::size_t>(stop - text));
    if (lf == nullptr) return false;
    text = static_cast<const char*>(lf) + 1;
  }
  return true;
}

/// Moves the bytes not yet used to the front of the buffer and reads at most `most` more
/// after them, up to the first 0x1A.
void read_more(TextReader& reader, std::size_t most = TEXT_BUFFER_SIZE) {
  const std::size_t left = reader.limit - reader.next;
  std::memmove(reader.buffer, reader.buffer + reader.next, left);
  reader.converted = std::max(reader.converted, reader.next) - reader.next;
  reader.search_from = std::max(reader.search_from, reader.next) - reader.next;
  reader.cr_searched = std::max(reader.cr_searched, reader.next) - reader.next;
  reader.next = 0;
  reader.limit = left;

  char* const start = reader.buffer + left;
  const std::size_t room = std::min(TEXT_BUFFER_SIZE - left, most);
  std::size_t size = std::fread(start, 1, room, reader.file);
  if (size < room) {
    reader.at_end = true;
    if (std::ferror(reader.file) != 0) reader.error = last_system_error();
  }
  if (const void* eof = std::memchr(start, DOS_END_OF_FILE, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(eof) - start);
    reader.at_end = true;
  }
  reader.limit += size;
  reader.short_lines = begins_with_short_lines(start, start + size);
}

/// Drops the CRs of every byte read and not yet converted. The bytes move, so that a
/// search of find_line_piece starts over.
void convert_text(TextReader& reader) {
  reader.converted = std::max(reader.converted, reader.next);
  reader.limit = reader.converted + drop_carriage_returns(reader.buffer + reader.converted,
                                                          reader.limit - reader.converted);
  reader.converted = reader.limit;
  reader.search_from = reader.next;
  reader.cr_searched = reader.limit;
}

const char* find_byte(const char* from, const char* to, char byte) {
  return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(to - from)));
}

/// How the bytes as read at the start of a piece of a line tell where it ends.
struct PieceEnd {
  const char* end = nullptr;        // null: more bytes are needed, or CRs dropped first
  const char* plain_end = nullptr;  // for a long line, where its first CR or LF is
  bool lone_cr = false;             // a CR not just before the line's LF stands in the way
};

/// The end of the piece that begins at `start`, after `longest` bytes of text or its LF,
/// in the bytes [start, end) as read, which are more than `longest` unless the text ends.
PieceEnd find_piece_end(const char* start, const char* end, std::size_t longest, bool at_end) {
  const auto available = static_cast<std::size_t>(end - start);
  // A LF among the first `longest` bytes ends a piece of at most `longest` bytes of text,
  // whatever CRs come before it.
  if (const char* lf = find_byte(start, start + std::min(available, longest), '\n'))
    return {lf + 1};
  const char* const lf = find_byte(start, end, '\n');
  const char* const cr = find_byte(start, lf != nullptr ? lf : end, '\r');
  const char* const plain_end = cr != nullptr ? cr : lf != nullptr ? lf : end;
  if (static_cast<std::size_t>(plain_end - start) >= longest) return {start + longest, plain_end};
  if (cr == nullptr) return {at_end ? end : nullptr};
  if (cr + 1 == lf) return {lf + 1};  // the CR of a CR LF: the text is one byte shorter
  return {nullptr, nullptr, true};
}

/// The first place in [from, end) where the two bytes of `pair` (a C string) stand one after
/// the other; `end` when they do not, and null when a NUL comes first. strstr is quick over
/// long texts but stops at a NUL: the pair and a NUL are written at `end`, which must have
/// room for them, so that it stops there when the text holds no NUL. Text with NULs, which
/// would stop it at each one, is left to the reading line by line.
const char* find_pair(const char* from, char* end, const char (&pair)[3]) {
  std::memcpy(end, pair, sizeof pair);
  const char* const found = std::strstr(from, pair);
  return found == nullptr || found + 1 < end ? found : end;
}

/// The last LF in [from, to), or null.
const char* find_last_lf(const char* from, const char* to) {
  while (to != from)
    if (*--to == '\n') return to;
  return nullptr;
}

/// Uses the pieces of lines that cannot begin with `prefix`, at least two bytes of which
/// the first two are neither NUL, CR nor LF: as read, a piece whose text begins with it
/// holds these two bytes one after the other, or a CR before the second. The search goes
/// from the pieces not yet used to the next place where the two bytes stand; `next` moves
/// to the start of its line, or, when there is none, of the last line read. True when
/// `next` moved.
bool skip_to_prefix(TextReader& reader, std::string_view prefix) {
  if (reader.sought[0] != prefix[0] || reader.sought[1] != prefix[1]) {
    reader.sought[0] = prefix[0];
    reader.sought[1] = prefix[1];
    reader.search_from = reader.cr_searched = reader.next;
  }
  // A CR before the second byte: the CRs read are dropped, so that the two bytes meet.
  const char cr_pair[] = {'\r', prefix[1], '\0'};
  const std::size_t unsearched = std::max(reader.cr_searched, reader.next);
  if (unsearched + 1 < reader.limit) {
    char* const end = reader.buffer + reader.limit;
    if (find_pair(reader.buffer + unsearched, end, cr_pair) != end) convert_text(reader);
    reader.cr_searched = reader.limit - 1;  // a CR last may have its second byte still unread
  }
  if (reader.search_from > reader.next) return false;  // the place found last is still ahead

  const char pair[] = {prefix[0], prefix[1], '\0'};
  const char* const start = reader.buffer + reader.next;
  char* const end = reader.buffer + reader.limit;
  const char* const found = find_pair(start, end, pair);
  if (found == nullptr) {  // a NUL: the rest of these bytes is read line by line
    reader.short_lines = false;
    return false;
  }
  const char* const search_on = found != end ? found + 1 : end - 1;
  reader.search_from = static_cast<std::size_t>(search_on - reader.buffer);
  const char* const lf = find_last_lf(start, found);
  if (lf == nullptr) return false;
  reader.next = static_cast<std::size_t>(lf + 1 - reader.buffer);
  return true;
}

/// Writes `size` bytes at `bytes` to the file, unless a write failed before.
void write_bytes(TextWriter& writer, const char* bytes, std::size_t size) {
  if (size > 0 && writer.error == 0 && !write_output_file(writer.output, bytes, size))
    writer.error = last_system_error();
}

void flush_text_writer(TextWriter& writer) {
  write_bytes(writer, writer.buffer, writer.used);
  writer.used = 0;
}

}  // namespace

FileKind open_text_reader(TextReader& reader, const char* path, Accept accept) {
  FileKind kind;
  reader.file = open_for_reading(path, accept, kind);
  reader.error = kind == FileKind::missing ? last_system_error() : 0;
  if (reader.file == nullptr) return kind;
  std::setvbuf(reader.file, nullptr, _IONBF, 0);  // the reader's own buffer is the only one
  reader.next = reader.converted = reader.limit = 0;
  reader.at_end = false;
  reader.sought[0] = reader.sought[1] = '\0';
  reader.search_from = reader.cr_searched = 0;
  reader.short_lines = false;
  return kind;
}

std::string_view buffered_text(TextReader& reader, std::size_t least) {
  least = std::min(least, TEXT_BUFFER_SIZE);
  for (;;) {
    convert_text(reader);
    if (reader.limit - reader.next >= least || reader.at_end) break;
    read_more(reader);
  }
  return {reader.buffer + reader.next, reader.limit - reader.next};
}

void use_text(TextReader& reader, std::size_t count) { reader.next += count; }

std::string_view find_line_piece(TextReader& reader, std::size_t longest, std::string_view prefix) {
  constexpr std::string_view unsought("\0\r\n", 3);
  const bool search = prefix.size() >= 2 && prefix.find_first_of(unsought) > 1;
  for (;;) {
    if (reader.limit - reader.next <= longest && !reader.at_end) {
      read_more(reader, LINE_SEARCH_READ);
      continue;
    }
    if (reader.next == reader.limit) return {};
    if (search && reader.short_lines && skip_to_prefix(reader, prefix)) continue;
    char* start = reader.buffer + reader.next;
    const char* const end = reader.buffer + reader.limit;
    const PieceEnd piece = find_piece_end(start, end, longest, reader.at_end);
    if (piece.lone_cr) {
      convert_text(reader);
    } else if (piece.end == nullptr) {
      read_more(reader, LINE_SEARCH_READ);
    } else if (piece.plain_end != nullptr) {
      // A long line: pieces of `longest` bytes as read, as far as no CR or LF comes.
      for (; piece.plain_end - start >= static_cast<std::ptrdiff_t>(longest); start += longest) {
        reader.next += longest;
        if (std::string_view(start, longest).starts_with(prefix)) return {start, longest};
      }
    } else {
      const auto size = static_cast<std::size_t>(piece.end - start);
      reader.next += size;
      // The text of a piece that may begin with `prefix`, its CRs dropped where it lies.
      if (prefix.empty() || *start == prefix.front() || *start == '\r') {
        const std::string_view text(start, drop_carriage_returns(start, size));
        if (text.starts_with(prefix)) return text;
      }
    }
  }
}

bool close_text_reader(TextReader& reader) {
  std::fclose(reader.file);
  reader.file = nullptr;
  return reader.error == 0;
}

int text_error(const TextReader& reader) { return reader.error; }

bool open_text_writer(TextWriter& writer, const char* path) {
  writer.used = 0;
  writer.error = 0;
  if (!open_output_file(writer.output, path)) {
    writer.error = last_system_error();
    return false;
  }
  std::setvbuf(writer.output.file, nullptr, _IONBF, 0);  // the writer's own buffer is the only one
  return true;
}

std::span<char> text_room(TextWriter& writer, std::size_t least) {
  if (sizeof writer.buffer - writer.used < least) flush_text_writer(writer);
  return std::span(writer.buffer).subspan(writer.used);
}

void commit_text(TextWriter& writer, std::size_t count) { writer.used += count; }

void write_as_is(TextWriter& writer, std::string_view text) {
  if (text.size() >= sizeof writer.buffer) {
    flush_text_writer(writer);  // a large text goes straight to the file, without a copy
    write_bytes(writer, text.data(), text.size());
    return;
  }
  while (!text.empty()) {
    const std::span<char> room = text_room(writer, 1);
    const std::size_t n = std::min(text.size(), room.size());
    std::memcpy(room.data(), text.data(), n);
    commit_text(writer, n);
    text.remove_prefix(n);
  }
}

bool close_text_writer(TextWriter& writer) {
  flush_text_writer(writer);
  if (writer.error != 0) {
    abandon_output_file(writer.output);
    return false;
  }
  if (!finish_output_file(writer.output)) writer.error = last_system_error();
  return writer.error == 0;
}

void abandon_text_writer(TextWriter& writer) { abandon_output_file(writer.output); }

int text_error(const TextWriter& writer) { return writer.error; }
