#include "common/text_stream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char DOS_END_OF_FILE = 0x1A;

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

void append_bytes(TextWriter& writer, const char* data, std::size_t size) {
  while (size > 0) {
    if (writer.used == sizeof writer.buffer) flush_text_writer(writer);
    const std::size_t n = std::min(size, sizeof writer.buffer - writer.used);
    std::memcpy(writer.buffer + writer.used, data, n);
    writer.used += n;
    data += n;
    size -= n;
  }
}

}  // namespace

bool open_text_reader(TextReader& reader, const char* path) {
  reader.file = std::fopen(path, "rb");
  if (reader.file == nullptr) return false;
  std::setvbuf(reader.file, nullptr, _IONBF, 0);  // the reader's own buffer is the only one
  reader.next = reader.limit = 0;
  reader.at_end = reader.failed = false;
  return true;
}

bool fill_text_reader(TextReader& reader) {
  while (reader.next == reader.limit) {
    if (reader.at_end) return false;
    std::size_t size = std::fread(reader.buffer, 1, sizeof reader.buffer, reader.file);
    if (size < sizeof reader.buffer) {
      reader.at_end = true;
      reader.failed = std::ferror(reader.file) != 0;
    }
    if (const void* eof = std::memchr(reader.buffer, DOS_END_OF_FILE, size)) {
      size = static_cast<std::size_t>(static_cast<const char*>(eof) - reader.buffer);
      reader.at_end = true;
    }
    reader.next = 0;
    reader.limit = drop_carriage_returns(reader.buffer, size);
  }
  return true;
}

int read_char(TextReader& reader) {
  if (!fill_text_reader(reader)) return EOF;
  return static_cast<unsigned char>(reader.buffer[reader.next++]);
}

int peek_char(TextReader& reader) {
  if (!fill_text_reader(reader)) return EOF;
  return static_cast<unsigned char>(reader.buffer[reader.next]);
}

std::size_t read_line(TextReader& reader, char* line, std::size_t size) {
  std::size_t length = 0;
  while (length + 1 < size && fill_text_reader(reader)) {
    const char* start = reader.buffer + reader.next;
    const std::size_t room = std::min(size - 1 - length, reader.limit - reader.next);
    const void* lf = std::memchr(start, '\n', room);
    const std::size_t n =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1 : room;
    std::memcpy(line + length, start, n);
    length += n;
    reader.next += n;
    if (lf != nullptr) break;
  }
  line[length] = '\0';
  return length;
}

bool close_text_reader(TextReader& reader) {
  std::fclose(reader.file);
  reader.file = nullptr;
  return !reader.failed;
}

void flush_text_writer(TextWriter& writer) {
  if (writer.used > 0 && !writer.failed &&
      std::fwrite(writer.buffer, 1, writer.used, writer.file) != writer.used)
    writer.failed = true;
  writer.used = 0;
}

bool open_text_writer(TextWriter& writer, const char* path) {
  writer.file = std::fopen(path, "wb");
  if (writer.file == nullptr) return false;
  std::setvbuf(writer.file, nullptr, _IONBF, 0);  // the writer's own buffer is the only one
  writer.used = 0;
  writer.failed = false;
  return true;
}

void write_text(TextWriter& writer, std::string_view text) {
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    append_bytes(writer, text.data(), std::min(lf, text.size()));
    if (lf == std::string_view::npos) break;
    append_bytes(writer, "\r\n", 2);
    text.remove_prefix(lf + 1);
  }
}

void write_dos_text(TextWriter& writer, std::string_view text) {
  if (text.size() < sizeof writer.buffer) {
    append_bytes(writer, text.data(), text.size());
    return;
  }
  flush_text_writer(writer);  // a large text goes straight to the file, without a copy
  if (!writer.failed && std::fwrite(text.data(), 1, text.size(), writer.file) != text.size())
    writer.failed = true;
}

bool close_text_writer(TextWriter& writer) {
  flush_text_writer(writer);
  const bool closed = std::fclose(writer.file) == 0;
  writer.file = nullptr;
  return closed && !writer.failed;
}
