// DOS text files, read and written through binary-mode files so that the bytes are the
// same on every host. Reading drops every CR (0x0D) and ends the text at the first 0x1A;
// writing turns every LF (0x0A) into CR LF. Both sides move whole blocks between the file
// and their buffer, so there is no system call per byte and memory does not grow with
// the file. This is the only code that touches the bytes of the animation, the template
// and the batch file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

/// Bytes held by one reader or writer between two transfers to or from its file.
constexpr std::size_t TEXT_BUFFER_SIZE = 64 * 1024;

/// A DOS text file open for reading. The bytes from `next` up to `limit` in `buffer` are
/// text already read from the file and converted (no CR, no 0x1A), not yet consumed.
struct TextReader {
  std::FILE* file = nullptr;
  char buffer[TEXT_BUFFER_SIZE];
  std::size_t next = 0;
  std::size_t limit = 0;
  bool at_end = false;  // the file will give no more text: its end, a 0x1A or an error
  bool failed = false;  // a read error, as distinct from the end
};

/// Opens `path` for reading. False when it cannot be opened.
bool open_text_reader(TextReader& reader, const char* path);

/// Makes sure that at least one byte of text is buffered. False at the end of the text.
bool fill_text_reader(TextReader& reader);

/// The next byte of text (0 to 255), consumed; EOF at the end of the text.
int read_char(TextReader& reader);

/// The next byte of text (0 to 255), left unconsumed; EOF at the end of the text.
int peek_char(TextReader& reader);

/// Reads one line, the way a line read into a buffer of `size` bytes goes: up to and
/// including the next LF, at most size - 1 bytes; a longer line is continued by the next
/// call. Terminates `line` and returns the number of bytes read, 0 at the end of the text.
std::size_t read_line(TextReader& reader, char* line, std::size_t size);

/// Closes the file. False when a read error ended the text.
bool close_text_reader(TextReader& reader);

/// A DOS text file open for writing.
struct TextWriter {
  std::FILE* file = nullptr;
  char buffer[TEXT_BUFFER_SIZE];
  std::size_t used = 0;
  bool failed = false;  // a write has failed; later bytes are dropped
};

/// Creates or empties `path` and opens it for writing. False when that cannot be done.
bool open_text_writer(TextWriter& writer, const char* path);

/// Writes `text`, each LF as CR LF.
void write_text(TextWriter& writer, std::string_view text);

/// Writes out what is buffered, so that the whole buffer is free to be filled directly
/// with DOS text from `used` on.
void flush_text_writer(TextWriter& writer);

/// Writes `text`, already DOS text (every line end CR LF), as it is.
void write_dos_text(TextWriter& writer, std::string_view text);

/// Writes out what is buffered and closes the file. False when any write or the close failed.
bool close_text_writer(TextWriter& writer);
