// The C library functions the program calls, for DOS, written for what it asks of them:
// the string functions over the string instructions of the 386 (one instruction walks a
// whole run of bytes), streams over DOS handles with buffers outside the program's
// segment, a formatter for the messages' conversions, and the process's end. This file includes no header of another C library,
// whose declarations would clash with these definitions.

#include <stdarg.h>

#include "dos.h"

uint16_t dos_error = 0;

bool call_dos(DosRegisters& r) {
  bool failed;
  asm volatile("int $0x21\n\tsetc %0"
               : "=qm"(failed), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di)
               :
               : "memory", "cc");
  if (failed) dos_error = r.ax;
  return !failed;
}

long dos_open(const char* path, uint8_t mode) {
  DosRegisters r;
  r.ax = static_cast<uint16_t>(0x3D00 | mode);
  r.dx = offset_of(path);
  return call_dos(r) ? long{r.ax} : -1;
}

long dos_create(const char* path) {
  DosRegisters r;
  r.ax = 0x3C00;
  r.dx = offset_of(path);
  return call_dos(r) ? long{r.ax} : -1;
}

long dos_read(uint16_t handle, void* bytes, uint16_t size) {
  DosRegisters r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = size;
  r.dx = offset_of(bytes);
  return call_dos(r) ? long{r.ax} : -1;
}

long dos_write(uint16_t handle, const void* bytes, uint16_t size) {
  DosRegisters r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = size;
  r.dx = offset_of(bytes);
  return call_dos(r) ? long{r.ax} : -1;
}

bool dos_close(uint16_t handle) {
  DosRegisters r;
  r.ax = 0x3E00;
  r.bx = handle;
  return call_dos(r);
}

uint8_t peek_far(uint16_t segment, uint16_t offset) {
  uint8_t byte;
  asm volatile("pushw %%ds\n\tmov %w1, %%ds\n\tmovb (%%bx), %0\n\tpopw %%ds"
               : "=a"(byte)
               : "r"(segment), "b"(offset)
               : "memory");
  return byte;
}

void set_interrupt_vector(uint8_t number, void (*handler)()) {
  DosRegisters r;
  r.ax = static_cast<uint16_t>(0x2500 | number);
  r.dx = offset_of(reinterpret_cast<const void*>(handler));
  call_dos(r);
}

extern "C" {

// ---- Bytes and strings. Counts stay below 64 KiB: the string instructions count in CX.

void* memcpy(void* to, const void* from, size_t size) {
  void* const result = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
  return result;
}

void* memmove(void* to, const void* from, size_t size) {
  if (to <= from || static_cast<const char*>(from) + size <= to) return memcpy(to, from, size);
  // Overlapping, with the bytes moving up: copy from the last byte down.
  char* last_to = static_cast<char*>(to) + size - 1;
  const char* last_from = static_cast<const char*>(from) + size - 1;
  asm volatile("std\n\trep movsb\n\tcld"
               : "+D"(last_to), "+S"(last_from), "+c"(size)
               :
               : "memory", "cc");
  return to;
}

void* memset(void* to, int byte, size_t size) {
  void* const result = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(byte) : "memory");
  return result;
}

void* memchr(const void* text, int byte, size_t size) {
  if (size == 0) return nullptr;
  const char* at = static_cast<const char*>(text);
  asm volatile("repne scasb" : "+D"(at), "+c"(size) : "a"(byte) : "memory", "cc");
  // The walk stops after the byte it found, or after the last byte, which was not it.
  return at[-1] == static_cast<char>(byte) ? const_cast<char*>(at - 1) : nullptr;
}

int memcmp(const void* a, const void* b, size_t size) {
  if (size == 0) return 0;
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  asm volatile("repe cmpsb" : "+S"(x), "+D"(y), "+c"(size) : : "memory", "cc");
  return x[-1] - y[-1];  // the walk stops after the first pair that differs, or the last
}

size_t strlen(const char* text) {
  const char* end = text;
  size_t count = 0xFFFF;
  asm volatile("repne scasb" : "+D"(end), "+c"(count) : "a"(0) : "memory", "cc");
  return static_cast<size_t>(end - text - 1);
}

char* strchr(const char* text, int byte) {
  for (const char c = static_cast<char>(byte);; ++text) {
    if (*text == c) return const_cast<char*>(text);
    if (*text == '\0') return nullptr;
  }
}

// ---- Streams over DOS handles. Each read or write costs DOS much (in DOSBox about what
// moving 30 KiB costs), so a file's stream moves its bytes through a buffer of its own of
// FILE_BUFFER_SIZE bytes, in memory that DOS gives it outside the program's segment (a stream
// DOS has no memory for reads and writes directly). Standard output holds its lines in a
// small buffer in the segment until it is flushed or the program ends; standard error
// writes at once.

namespace {

/// Bytes of a file stream's buffer, in paragraphs of 16 bytes as DOS gives memory; a read
/// or a write of DOS moves at most 65535 bytes.
constexpr uint16_t FILE_BUFFER_PARAGRAPHS = 0xF00;
constexpr uint16_t FILE_BUFFER_SIZE = FILE_BUFFER_PARAGRAPHS * 16;

/// Bytes standard output holds: the banner and the usage text, or a run's lines, at once.
constexpr uint16_t STANDARD_OUTPUT_BUFFER_SIZE = 512;
char standard_output_buffer[STANDARD_OUTPUT_BUFFER_SIZE];

uint16_t program_segment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

/// Copies `size` bytes from `from`, in the program's segment, to `segment`:`offset`.
void copy_to_segment(uint16_t segment, uint16_t offset, const void* from, uint16_t size) {
  asm volatile("movw %w3, %%es\n\trep movsb\n\tpushw %%ds\n\tpopw %%es"
               : "+D"(offset), "+S"(from), "+c"(size)
               : "r"(segment)
               : "memory");
}

/// Copies `size` bytes from `segment`:`offset` to `to`, in the program's segment.
void copy_from_segment(void* to, uint16_t segment, uint16_t offset, uint16_t size) {
  asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
               : "+D"(to), "+S"(offset), "+c"(size)
               : "r"(segment)
               : "memory");
}

/// DOS's read (3Fh) or write (40h) of `size` bytes at `segment`:`offset`: the count moved,
/// or -1 (dos_error says why).
long transfer(uint8_t function, uint16_t handle, uint16_t segment, uint16_t offset,
              uint16_t size) {
  uint16_t ax = static_cast<uint16_t>(function << 8);
  bool failed;
  asm volatile("pushw %%ds\n\tmovw %w5, %%ds\n\tint $0x21\n\tpopw %%ds\n\tsetc %1"
               : "+a"(ax), "=qm"(failed), "+b"(handle), "+c"(size), "+d"(offset)
               : "r"(segment)
               : "memory", "cc");
  if (failed) dos_error = ax;
  return failed ? -1 : long{ax};
}

}  // namespace

struct _IO_FILE {
  uint16_t handle;
  bool error;    // a read or a write failed
  bool open;
  uint16_t segment = 0;  // where the buffer is, or 0 for none
  uint16_t offset = 0;   // the buffer's first byte there
  uint16_t room = 0;     // its bytes
  uint16_t start = 0;    // reading: the bytes read and not yet taken are [start, end);
  uint16_t end = 0;      // writing: [0, end) are held
  bool writing = false;
};

_IO_FILE standard_output = {1, false, true};
_IO_FILE standard_error = {2, false, true};
_IO_FILE* stdout = &standard_output;
_IO_FILE* stderr = &standard_error;

namespace {

_IO_FILE streams[4];

/// Writes what `stream` holds: false when DOS wrote less (a full disk) or failed.
bool write_held(_IO_FILE* stream) {
  const uint16_t size = stream->end;
  stream->end = 0;
  if (size == 0 || stream->error) return !stream->error;
  const long written = transfer(0x40, stream->handle, stream->segment, stream->offset, size);
  if (written >= 0 && written < size) dos_error = DOS_DISK_FULL;
  stream->error = written != size;
  return !stream->error;
}

/// Writes `size` bytes at `bytes` to the stream's handle as they are.
size_t write_through(_IO_FILE* stream, const char* bytes, size_t size) {
  size_t put = 0;
  while (put < size) {
    const size_t most = size - put < 0xFFF0 ? size - put : 0xFFF0;
    const long written = dos_write(stream->handle, bytes + put, static_cast<uint16_t>(most));
    if (written <= 0) {
      if (written == 0) dos_error = DOS_DISK_FULL;
      stream->error = true;
      break;
    }
    put += static_cast<size_t>(written);
  }
  return put;
}

}  // namespace

_IO_FILE* dos_stream(uint16_t handle) {
  for (_IO_FILE& stream : streams) {
    if (stream.open) continue;
    stream = {handle, false, true};
    DosRegisters r;
    r.ax = 0x4800;  // memory of its own for the buffer, when DOS has some
    r.bx = FILE_BUFFER_PARAGRAPHS;
    if (call_dos(r)) {
      stream.segment = r.ax;
      stream.room = FILE_BUFFER_SIZE;
    }
    return &stream;
  }
  return nullptr;
}

uint16_t dos_stream_handle(const _IO_FILE* stream) { return stream->handle; }

size_t fread(void* bytes, size_t size, size_t count, _IO_FILE* stream) {
  const size_t want = size * count;
  size_t got = 0;
  while (got < want) {
    char* const into = static_cast<char*>(bytes) + got;
    if (stream->segment == 0) {  // no buffer: straight into the caller's bytes
      const size_t most = want - got < 0xFFF0 ? want - got : 0xFFF0;
      const long read = dos_read(stream->handle, into, static_cast<uint16_t>(most));
      if (read < 0) stream->error = true;
      if (read <= 0) break;
      got += static_cast<size_t>(read);
      continue;
    }
    if (stream->start == stream->end) {
      const long read = transfer(0x3F, stream->handle, stream->segment, stream->offset, stream->room);
      if (read < 0) stream->error = true;
      if (read <= 0) break;
      stream->start = 0;
      stream->end = static_cast<uint16_t>(read);
    }
    const size_t held = stream->end - stream->start;
    const auto moved = static_cast<uint16_t>(want - got < held ? want - got : held);
    copy_from_segment(into, stream->segment, static_cast<uint16_t>(stream->offset + stream->start), moved);
    stream->start = static_cast<uint16_t>(stream->start + moved);
    got += moved;
  }
  return size == 0 ? 0 : got / size;
}

int fflush(_IO_FILE* stream) { return stream->writing && !write_held(stream) ? -1 : 0; }

size_t fwrite(const void* bytes, size_t size, size_t count, _IO_FILE* stream) {
  const size_t want = size * count;
  if (stream == stdout && stream->segment == 0) {  // its buffer, taken on the first write
    stream->segment = program_segment();
    stream->offset = offset_of(standard_output_buffer);
    stream->room = sizeof standard_output_buffer;
  }
  stream->writing = true;
  if (stream->segment == 0) return size == 0 ? 0 : write_through(stream, static_cast<const char*>(bytes), want) / size;
  size_t put = 0;
  while (put < want && !stream->error) {
    if (stream->end == stream->room && !write_held(stream)) break;
    const size_t free = stream->room - stream->end;
    const auto moved = static_cast<uint16_t>(want - put < free ? want - put : free);
    copy_to_segment(stream->segment, static_cast<uint16_t>(stream->offset + stream->end),
                    static_cast<const char*>(bytes) + put, moved);
    stream->end = static_cast<uint16_t>(stream->end + moved);
    put += moved;
  }
  return size == 0 ? 0 : put / size;
}

int fclose(_IO_FILE* stream) {
  const bool flushed = fflush(stream) == 0;
  const bool closed = dos_close(stream->handle);
  if (stream->segment != 0 && stream != stdout) {
    uint16_t ax = 0x4900;  // its buffer back to DOS
    asm volatile("movw %w1, %%es\n\tint $0x21\n\tpushw %%ds\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(stream->segment)
                 : "memory", "cc");
  }
  stream->open = false;
  return flushed && closed ? 0 : -1;
}

int ferror(_IO_FILE* stream) { return stream->error ? 1 : 0; }

int setvbuf(_IO_FILE*, char*, int, size_t) { return 0; }

// ---- The formatter: %d %i %u %x %X %c %s %%, with the flags '0' and '-', a width and a
// precision (digits or '*'), and the size letters l, z and h, which change nothing here.

namespace {

struct Output {
  char* at;
  char* end;  // the last byte of room, kept for the terminator
  size_t count = 0;
  void put(char c) {
    if (at < end) *at++ = c;
    ++count;
  }
  void pad(int width, size_t length, char with) {
    for (; width > 0 && static_cast<size_t>(width) > length; --width) put(with);
  }
};

/// `value` in `base`, its digits written backwards into `digits`; returns their count.
int write_digits(unsigned long value, unsigned base, bool upper, char (&digits)[12]) {
  int count = 0;
  do {
    const unsigned digit = static_cast<unsigned>(value % base);
    digits[count++] =
        static_cast<char>(digit < 10 ? '0' + digit : (upper ? 'A' : 'a') + digit - 10);
    value /= base;
  } while (value != 0);
  return count;
}

int read_count(const char*& format, va_list& args) {
  if (*format == '*') {
    ++format;
    return va_arg(args, int);
  }
  int count = 0;
  for (; *format >= '0' && *format <= '9'; ++format) count = count * 10 + (*format - '0');
  return count;
}

}  // namespace

int vsnprintf(char* text, size_t size, const char* format, va_list args) {
  Output out{text, size > 0 ? text + size - 1 : text};
  for (; *format != '\0'; ++format) {
    if (*format != '%') {
      out.put(*format);
      continue;
    }
    ++format;
    bool left = false;
    char fill = ' ';
    for (;; ++format) {
      if (*format == '-')
        left = true;
      else if (*format == '0')
        fill = '0';
      else
        break;
    }
    const int width = read_count(format, args);
    int precision = -1;
    if (*format == '.') {
      ++format;
      precision = read_count(format, args);
    }
    const bool wide = *format == 'l' || *format == 'z';
    while (*format == 'l' || *format == 'z' || *format == 'h') ++format;
    char digits[12];
    const char* shown = digits;
    size_t length = 0;
    bool negative = false;
    switch (*format) {
      case 'd':
      case 'i': {
        const long value = wide ? va_arg(args, long) : va_arg(args, int);
        negative = value < 0;
        const unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value) : value;
        length = static_cast<size_t>(write_digits(magnitude, 10, false, digits));
        break;
      }
      case 'u':
      case 'x':
      case 'X':
        length = static_cast<size_t>(
            write_digits(wide ? va_arg(args, unsigned long) : va_arg(args, unsigned),
                         *format == 'u' ? 10 : 16, *format == 'X', digits));
        break;
      case 'c':
        digits[0] = static_cast<char>(va_arg(args, int));
        length = 1;
        break;
      case 's':
        shown = va_arg(args, const char*);
        while ((precision < 0 || length < static_cast<size_t>(precision)) && shown[length] != '\0')
          ++length;
        break;
      case '\0':
        --format;  // a lone '%' at the end
        continue;
      default:
        out.put(*format);  // '%%', and what this formatter does not know, as it stands
        continue;
    }
    const bool number = *format != 'c' && *format != 's';
    if (!left && !(number && fill == '0')) out.pad(width, length + negative, ' ');
    if (negative) out.put('-');
    if (!left && number && fill == '0') out.pad(width, length + negative, '0');
    for (size_t i = 0; i < length; ++i) out.put(number ? digits[length - 1 - i] : shown[i]);
    if (left) out.pad(width, length + negative, ' ');
  }
  if (size > 0) *out.at = '\0';
  return static_cast<int>(out.count);
}

int snprintf(char* text, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = vsnprintf(text, size, format, args);
  va_end(args);
  return count;
}

// ---- The process's end: the status goes to DOS, which reads it as the error level.

[[noreturn]] void exit(int status) {
  fflush(stdout);
  asm volatile("int $0x21" : : "a"(0x4C00 | (status & 0xFF)));
  __builtin_unreachable();
}

}  // extern "C"
