// DOS text files, read and written through binary-mode files so that the bytes are the
// same on every host. Reading drops every CR (0x0D) and ends the text at the first 0x1A;
// writing turns every LF (0x0A) into CR LF. Each side moves whole blocks between its file
// and a buffer of its own, so there is no system call per byte and memory does not grow
// with the file. The fields below belong to text_stream.cpp: other code reads the text
// buffered and says how much it used, or has the pieces of lines that begin with a keyword
// handed to it, or fills the room given and says how much.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

#include <host_limits.h>

#include "common/host.h"

// TEXT_BUFFER_SIZE, the bytes one reader or writer holds, and LINE_SEARCH_READ, the bytes
// take_line_pieces reads at a time, are the host's (host_limits.h). The first read of a
// file ends at LINE_SEARCH_READ, so this is where a test puts a line across a read's end.

/// A DOS text file open for reading. The bytes read are cut at the first 0x1A as they
/// arrive; their CRs are dropped before they are handed out as text.
struct TextReader {
  std::FILE* file = nullptr;
  char buffer[TEXT_BUFFER_SIZE];
  std::size_t next = 0;   // the first byte not yet used
  std::size_t limit = 0;  // the end of the bytes read
  bool at_end = false;    // the file gives no more text: its end, a 0x1A or an error
  int error = 0;          // the host's code for a failed open or read, as distinct from the end
};

/// Opens `path` for reading, as open_for_reading does (see common/host.h), and returns the
/// kind of file opened. The reader is open when that kind is one `accept` takes; `missing`
/// means that the file cannot be opened, and text_error says why.
FileKind open_text_reader(TextReader& reader, const char* path, Accept accept = Accept::any_file);

/// The text read and not yet used: at least `least` bytes of it (at most TEXT_BUFFER_SIZE),
/// unless the text ends sooner. Empty at the end of the text.
std::string_view buffered_text(TextReader& reader, std::size_t least);

/// Marks the first `count` bytes of the buffered text as used.
void use_text(TextReader& reader, std::size_t count);

/// Receives a piece of a line from take_line_pieces, with the context given there. The
/// piece's bytes stay valid until the call returns.
using TakePiece = void (*)(std::string_view piece, void* context);

/// Reads the rest of the text, which must begin a line, and calls `take`, in order, for each
/// piece that begins with `keyword`; an empty `keyword` takes every piece. A line is cut
/// into pieces of `longest` bytes (1 to TEXT_BUFFER_SIZE - LINE_SEARCH_READ), counted once
/// all its CRs are dropped; the last piece ends with the line's LF, which counts towards
/// `longest` (a line of exactly `longest` bytes gives a piece holding only its LF). Each
/// piece is tested on its own, so a later piece of a long line can match alone. Pieces hold
/// no CR, so a keyword with one never matches; NUL is an ordinary byte. Lines where the
/// keyword's first two bytes do not stand are skipped without being cut, found with the C
/// library's memchr: a long text where the keyword is rare is read nearly as fast as
/// memchr goes through memory.
void take_line_pieces(TextReader& reader, std::size_t longest, std::string_view keyword,
                      TakePiece take, void* context);

/// Closes the file. False when a read error ended the text.
bool close_text_reader(TextReader& reader);

/// The host's code for why the reader could not be opened or a read failed; 0 when neither.
int text_error(const TextReader& reader);

/// A DOS text file open for writing, whole or not at all (see OutputFile in common/host.h).
struct TextWriter {
  OutputFile output;
  char buffer[TEXT_BUFFER_SIZE];
  std::size_t used = 0;
  int error = 0;  // the host's code for the first failed write; later bytes are dropped
};

/// Opens `path` for writing. False when it cannot be written; text_error says why.
bool open_text_writer(TextWriter& writer, const char* path);

/// Room to write DOS text into, at least `least` bytes (at most TEXT_BUFFER_SIZE); the
/// text buffered before is written out first when the room left is smaller.
std::span<char> text_room(TextWriter& writer, std::size_t least);

/// Counts the first `count` bytes of the room as written.
void commit_text(TextWriter& writer, std::size_t count);

/// Writes `text` as it is: it is DOS text already.
void write_as_is(TextWriter& writer, std::string_view text);

/// Writes out what is buffered, closes the file and puts it in place. False when any write,
/// the close or the move failed; the file it was to replace then keeps its bytes, and
/// text_error says why.
bool close_text_writer(TextWriter& writer);

/// The name of the file that holds all the text written, whole, when close_text_writer
/// could not copy it into the file it was to replace (see kept_output_file in
/// common/host.h); null otherwise.
const char* kept_text_file(const TextWriter& writer);

/// Closes the file and leaves the file it was to replace as it was: for a run that fails.
void abandon_text_writer(TextWriter& writer);

/// The host's code for why the writer could not be opened or a write failed; 0 when neither.
int text_error(const TextWriter& writer);

/// How much of a text a copy or an expansion took, and how much of the room it filled.
struct Copied {
  std::size_t read = 0;     // bytes of the text
  std::size_t written = 0;  // bytes of the room
};

/// Copies `text` into `room` as DOS text, every LF as CR LF, as far as the room goes (a
/// LF only with its CR) and up to the first byte that `stop_before` accepts, if any.
/// Inline, so that the expansion copies and looks for its markers in one pass.
template <typename StopBefore = bool (*)(char)>
inline Copied copy_dos_text(std::string_view text, std::span<char> room,
                            StopBefore stop_before = [](char) { return false; }) {
  Copied done;
  while (done.read < text.size()) {
    // As many bytes as fit even if each is a LF: no room to check for them one by one.
    const std::size_t sure = std::min(text.size() - done.read, (room.size() - done.written) / 2);
    if (sure == 0) break;
    for (const std::size_t end = done.read + sure; done.read < end; ++done.read) {
      const char c = text[done.read];
      if (stop_before(c)) return done;
      if (c == '\n') room[done.written++] = '\r';
      room[done.written++] = c;
    }
  }
  if (done.read < text.size() && text[done.read] != '\n' && !stop_before(text[done.read]) &&
      done.written < room.size())
    room[done.written++] = text[done.read++];  // the last byte of room
  return done;
}
