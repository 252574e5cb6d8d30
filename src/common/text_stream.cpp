#include "common/text_stream.h"

#include <algorithm>
#include <cstring>

#include "common/host.h"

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

/// Moves the text not yet used to the front of the buffer and reads more after it.
void read_more(TextReader& reader) {
  const std::size_t left = reader.limit - reader.next;
  std::memmove(reader.buffer, reader.buffer + reader.next, left);
  reader.next = 0;
  reader.limit = left;

  char* const start = reader.buffer + left;
  const std::size_t room = sizeof reader.buffer - left;
  std::size_t size = std::fread(start, 1, room, reader.file);
  if (size < room) {
    reader.at_end = true;
    reader.failed = std::ferror(reader.file) != 0;
  }
  if (const void* eof = std::memchr(start, DOS_END_OF_FILE, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(eof) - start);
    reader.at_end = true;
  }
  reader.limit += drop_carriage_returns(start, size);
}

void flush_text_writer(TextWriter& writer) {
  if (writer.used > 0 && !writer.failed &&
      std::fwrite(writer.buffer, 1, writer.used, writer.file) != writer.used)
    writer.failed = true;
  writer.used = 0;
}

}  // namespace

bool open_text_reader(TextReader& reader, const char* path) {
  reader.file = open_file(path, "rb");
  if (reader.file == nullptr) return false;
  std::setvbuf(reader.file, nullptr, _IONBF, 0);  // the reader's own buffer is the only one
  reader.next = reader.limit = 0;
  reader.at_end = reader.failed = false;
  return true;
}

std::string_view buffered_text(TextReader& reader, std::size_t least) {
  least = std::min(least, sizeof reader.buffer);
  while (reader.limit - reader.next < least && !reader.at_end) read_more(reader);
  return {reader.buffer + reader.next, reader.limit - reader.next};
}

void use_text(TextReader& reader, std::size_t count) { reader.next += count; }

bool close_text_reader(TextReader& reader) {
  std::fclose(reader.file);
  reader.file = nullptr;
  return !reader.failed;
}

bool open_text_writer(TextWriter& writer, const char* path) {
  writer.file = open_file(path, "wb");
  if (writer.file == nullptr) return false;
  std::setvbuf(writer.file, nullptr, _IONBF, 0);  // the writer's own buffer is the only one
  writer.used = 0;
  writer.failed = false;
  return true;
}

std::span<char> text_room(TextWriter& writer, std::size_t least) {
  if (sizeof writer.buffer - writer.used < least) flush_text_writer(writer);
  return std::span(writer.buffer).subspan(writer.used);
}

void commit_text(TextWriter& writer, std::size_t count) { writer.used += count; }

void write_dos_text(TextWriter& writer, std::string_view text) {
  if (text.size() >= sizeof writer.buffer) {
    flush_text_writer(writer);  // a large text goes straight to the file, without a copy
    if (!writer.failed && std::fwrite(text.data(), 1, text.size(), writer.file) != text.size())
      writer.failed = true;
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
  const bool closed = std::fclose(writer.file) == 0;
  writer.file = nullptr;
  return closed && !writer.failed;
}
