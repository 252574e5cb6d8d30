#include "common/text_stream.h"

#include <algorithm>
#include <cstring>

#include "common/host.h"

namespace {

constexpr char DOS_END_OF_FILE = 0x1A;

/// The first `byte` in [from, to), or null.
template <typename Byte>
Byte* find_byte(Byte* from, const char* to, char byte) {
  return static_cast<Byte*>(std::memchr(from, byte, static_cast<std::size_t>(to - from)));
}

/// Removes every CR from the `size` bytes at `text` and returns how many bytes are left.
std::size_t drop_carriage_returns(char* text, std::size_t size) {
  char* const end = text + size;
  char* out = static_cast<char*>(std::memchr(text, '\r', size));
  if (out == nullptr) return size;
  for (const char* in = out + 1; in < end;) {
    const char* cr = find_byte(in, end, '\r');
    const char* run_end = cr != nullptr ? cr : end;
    std::memmove(out, in, static_cast<std::size_t>(run_end - in));
    out += run_end - in;
    in = run_end + 1;
  }
  return static_cast<std::size_t>(out - text);
}

/// Moves the bytes not yet used to the front of the buffer and reads at most `most` more
/// after them, up to the first 0x1A; nothing once the text has ended there, or at the end
/// of the file. Returns where the bytes read begin.
char* read_more(TextReader& reader, std::size_t most) {
  const std::size_t left = reader.limit - reader.next;
  std::memmove(reader.buffer, reader.buffer + reader.next, left);
  reader.next = 0;
  reader.limit = left;

  char* const start = reader.buffer + left;
  if (reader.at_end) return start;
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
  return start;
}

/// The last LF in [from, to), or null.
char* find_last_lf(char* from, char* to) {
  while (to != from)
    if (*--to == '\n') return to;
  return nullptr;
}

/// The first place in [from, end) where `first` stands followed by `second`, or by CRs
/// and then `second`, or by CRs up to `end`: where a piece may begin with a keyword that
/// begins with these two bytes, once its line's CRs are dropped. `end` when there is none.
char* find_first_two(char* from, char* end, char first, char second) {
  for (char* at = from; (at = find_byte(at, end, first)) != nullptr; ++at) {
    const char* next = at + 1;
    while (next < end && *next == '\r') ++next;
    if (next == end || *next == second) return at;
  }
  return end;
}

/// True when `text`, up to `end`, begins with short lines: two line ends within 512 bytes.
/// In such lines a search for the keyword goes by many lines at once; in long ones its
/// first byte likely stands in nearly every line, and each would be walked back from, byte
/// by byte, to its line's start: finding each line's end costs less there.
bool begins_with_short_lines(const char* text, const char* end) {
  const char* const stop = text + std::min(static_cast<std::ptrdiff_t>(512), end - text);
  const char* const first = find_byte(text, stop, '\n');
  return first != nullptr && find_byte(first + 1, stop, '\n') != nullptr;
}

/// What take_line_pieces looks for, and where it hands it.
struct Wanted {
  std::size_t longest;
  std::string_view keyword;
  TakePiece take;
  void* context;
};

/// Hands over the pieces of one line that begin with the keyword: the bytes [begin, end)
/// as read, which end with its LF unless the text ends first, and begin the line or a
/// piece of it. Its CRs are dropped first; that of a CR LF, the most common, costs nothing.
void hand_over_line(char* begin, char* end, const Wanted& wanted) {
  if (end - begin >= 2 && end[-2] == '\r' && end[-1] == '\n') {
    end[-2] = '\n';
    --end;
  }
  if (find_byte(begin, end, '\r') != nullptr)
    end = begin + drop_carriage_returns(begin, static_cast<std::size_t>(end - begin));
  for (std::size_t size = 0; begin < end; begin += size) {
    size = std::min(static_cast<std::size_t>(end - begin), wanted.longest);
    const std::string_view piece(begin, size);
    if (piece.starts_with(wanted.keyword)) wanted.take(piece, wanted.context);
  }
}

/// Hands over the pieces that begin with the keyword of the lines in [begin, end), as
/// read, that end with a LF. Returns where the rest begins: a line whose LF is not read yet.
char* hand_over_lines(char* begin, char* end, const Wanted& wanted) {
  for (char* lf; (lf = find_byte(begin, end, '\n')) != nullptr; begin = lf + 1)
    hand_over_line(begin, lf + 1, wanted);
  return begin;
}

/// Does what hand_over_lines does, but cuts into pieces only the lines where the keyword's
/// first two bytes, neither of them CR nor LF, stand as find_first_two finds them, as they
/// do in a line with a piece that begins with the keyword.
char* hand_over_found_lines(char* begin, char* end, const Wanted& wanted) {
  for (char* line = begin;;) {
    char* const found = find_first_two(line, end, wanted.keyword[0], wanted.keyword[1]);
    if (char* const lf = find_last_lf(line, found)) line = lf + 1;
    char* const lf = find_byte(found, end, '\n');
    if (lf == nullptr) return line;  // not found, or in the line not ended yet
    hand_over_line(line, lf + 1, wanted);
    line = lf + 1;
  }
}

}  // namespace

FileKind open_text_reader(TextReader& reader, const char* path, Accept accept) {
  FileKind kind;
  reader.file = open_for_reading(path, accept, kind);
  reader.error = kind == FileKind::missing ? last_system_error() : 0;
  if (reader.file == nullptr) return kind;
  std::setvbuf(reader.file, nullptr, _IONBF, 0);  // the reader's own buffer is the only one
  reader.next = reader.limit = 0;
  reader.at_end = false;
  return kind;
}

std::string_view buffered_text(TextReader& reader, std::size_t least) {
  least = std::min(least, TEXT_BUFFER_SIZE);
  while (reader.limit - reader.next < least && !reader.at_end) {
    char* const read = read_more(reader, TEXT_BUFFER_SIZE);
    const auto size = static_cast<std::size_t>(reader.buffer + reader.limit - read);
    reader.limit -= size - drop_carriage_returns(read, size);
  }
  return {reader.buffer + reader.next, reader.limit - reader.next};
}

void use_text(TextReader& reader, std::size_t count) { reader.next += count; }

// How it reads: the file is read once, front to back, LINE_SEARCH_READ bytes at a time,
// each block after the rest kept from the block before (see below).
// Fast path: once CRs are dropped, a piece that begins with the keyword begins with its
// first two bytes, so as read they stand side by side or with nothing but CRs between
// them. memchr finds each first byte, the byte after it (past any CRs) is compared with the
// second, and only a line where they match is cut into pieces.
// Slow path: every line is cut, from one LF to the next. It is taken when the keyword is
// shorter than two bytes or has a CR or LF in its first two, and for a block whose first
// 512 bytes hold fewer than two LFs. Both paths hand over the same pieces; the search only
// saves time.
// A line's CRs are dropped, wherever they stand, before it is cut, so `longest` counts the
// bytes without them. The line still open at the block's end is cut too: its full pieces
// of `longest` bytes are handed over now, and the bytes after the last of them are kept at
// the front of the buffer for the next block. Fewer than `longest`, they fit there beside
// a block; their CRs stay dropped, because the cut was counted without them; and they
// begin a piece, so the line is cut where it would have been had it been read whole.
void take_line_pieces(TextReader& reader, std::size_t longest, std::string_view keyword,
                      TakePiece take, void* context) {
  const Wanted wanted{longest, keyword, take, context};
  const bool searchable = keyword.size() >= 2 && keyword.find_first_of("\r\n") > 1;
  for (;;) {
    // The bytes not yet used begin a line, or a piece of a long one: whole lines, then a
    // line whose LF is not read yet.
    read_more(reader, LINE_SEARCH_READ);
    char* const begin = reader.buffer + reader.next;
    char* const end = reader.buffer + reader.limit;
    const bool search = searchable && begins_with_short_lines(begin, end);
    char* const unended =
        search ? hand_over_found_lines(begin, end, wanted) : hand_over_lines(begin, end, wanted);
    if (reader.at_end) {
      hand_over_line(unended, end, wanted);  // the last line, which has no LF
      break;
    }
    // The line still open: its whole pieces now, the rest carried.
    char* const rest_end =
        unended + drop_carriage_returns(unended, static_cast<std::size_t>(end - unended));
    const auto rest_size = static_cast<std::size_t>(rest_end - unended);
    char* const rest = unended + rest_size / longest * longest;
    hand_over_line(unended, rest, wanted);
    reader.next = static_cast<std::size_t>(rest - reader.buffer);
    reader.limit = static_cast<std::size_t>(rest_end - reader.buffer);
  }
  reader.next = reader.limit;
}

bool close_text_reader(TextReader& reader) {
  std::fclose(reader.file);
  reader.file = nullptr;
  return reader.error == 0;
}

int text_error(const TextReader& reader) { return reader.error; }

namespace {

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

const char* kept_text_file(const TextWriter& writer) { return kept_output_file(writer.output); }

void abandon_text_writer(TextWriter& writer) { abandon_output_file(writer.output); }

int text_error(const TextWriter& writer) { return writer.error; }
