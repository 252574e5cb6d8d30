#include "common/host.h"

#include <cstring>

#include "common/hosts/dos/dos.h"
#include "common/messages.h"
#include "common/text_stream.h"

namespace {

// Codes of the program's own, for what DOS has no code for; above DOS's, which are bytes.
constexpr uint16_t NOT_A_DOS_NAME = 0x100;
constexpr uint16_t NO_TEMPORARY_NAME = 0x101;

constexpr uint16_t READ_ONLY = 0x01;
constexpr uint16_t FOLDER = 0x10;
constexpr uint16_t KEPT_ATTRIBUTES = 0x02 | 0x04 | 0x20;  // hidden, system, archive

/// 'a' to 'z' in upper case.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// Where the last part of `path` begins: after its last '\', '/' or ':'.
const char* last_part(const char* path) {
  const char* part = path;
  for (const char* at = path; *at != '\0'; ++at)
    if (*at == '\\' || *at == '/' || *at == ':') part = at + 1;
  return part;
}

/// True when DOS takes `path` for one of its devices: CON, AUX, PRN, NUL, COM1 to COM4,
/// LPT1 to LPT3 or CLOCK$, in any folder and with any extension ("sub\aux.vue"). Opening
/// one never fails, and a read from CON or AUX waits for a key or a byte.
bool is_device_name(const char* path) {
  static const char* const DEVICES[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",
                                        "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  const char* const name = last_part(path);
  std::size_t length = 0;
  while (name[length] != '\0' && name[length] != '.') ++length;
  while (length > 0 && name[length - 1] == ' ') --length;  // DOS pays no heed to these
  for (const char* device : DEVICES) {
    std::size_t i = 0;
    while (i < length && device[i] != '\0' && upper(name[i]) == device[i]) ++i;
    if (i == length && device[i] == '\0') return true;
  }
  return false;
}

/// True when `path` can name one file that DOS can make: its last part has a name before
/// any dot, and no part holds a wildcard ('*' or '?'), which names no file but matches
/// many (DOSBox would even make a file of that name, which DOS could not name again).
bool is_file_name(const char* path) {
  const char* const name = last_part(path);
  if (*name == '\0' || *name == '.') return false;
  for (const char* at = path; *at != '\0'; ++at)
    if (*at == '*' || *at == '?') return false;
  return true;
}

/// The attributes of the file or folder `path` names, or -1 when it names none (dos_error
/// says why).
long attributes_of(const char* path) {
  DosRegisters r;
  r.ax = 0x4300;
  r.dx = offset_of(path);
  return call_dos(r) ? long{r.cx} : -1;
}

bool set_attributes(const char* path, uint16_t attributes) {
  DosRegisters r;
  r.ax = 0x4301;
  r.cx = attributes;
  r.dx = offset_of(path);
  return call_dos(r);
}

/// True when `handle` is open on a device rather than a file (IOCTL: bit 7 of its word).
bool is_device(uint16_t handle) {
  DosRegisters r;
  r.ax = 0x4400;
  r.bx = handle;
  return call_dos(r) && (r.dx & 0x80) != 0;
}

bool remove_file(const char* path) {
  DosRegisters r;
  r.ax = 0x4100;
  r.dx = offset_of(path);
  return call_dos(r);
}

bool rename_file(const char* from, const char* to) {
  DosRegisters r;
  r.ax = 0x5600;
  r.dx = offset_of(from);
  r.di = offset_of(to);
  return call_dos(r);
}

/// `path` as DOS spells it in full (TRUENAME): drive, folders from the root, upper case.
bool full_name(const char* path, char (&name)[128]) {
  DosRegisters r;
  r.ax = 0x6000;
  r.si = offset_of(path);
  r.di = offset_of(name);
  return call_dos(r);
}

/// Wraps `handle` in a stream, or closes it when none is free.
std::FILE* stream_for(long handle) {
  if (handle < 0) return nullptr;
  std::FILE* const stream = dos_stream(static_cast<uint16_t>(handle));
  if (stream == nullptr) {
    dos_close(static_cast<uint16_t>(handle));
    dos_error = 4;  // too many open files
  }
  return stream;
}

/// The batch file being written, for Ctrl-C.
OutputFile* output_in_progress = nullptr;

/// Ctrl-C or Ctrl-Break while the batch file is written: the file it was to replace stays
/// as it was, and the run ends with status 1.
void end_on_break() {
  if (output_in_progress == nullptr) fail_with_message("%s", "");
  const Cause cause =
      because("%s: interrupted (Ctrl-C); left as it was", output_in_progress->target);
  abandon_output_file(*output_in_progress);  // which forgets it
  fail_because(cause, "%s", "");
}

/// Ctrl-C once the batch file is in place or being put there: the run is as good as done.
void go_on_after_break() {}

/// True when the last parts of `a` and `b` are the same name, in any letter case.
bool same_last_part(const char* a, const char* b) {
  a = last_part(a);
  b = last_part(b);
  for (; *a != '\0' && upper(*a) == upper(*b); ++a, ++b) {
  }
  return *a == '\0' && *b == '\0';
}

/// Creates a new file for `output.target` in its folder, named KELVOR00.TMP to
/// KELVOR99.TMP, whichever is free first and is not the target's own name, and names it in
/// `output.temporary`.
long create_beside(OutputFile& output) {
  const std::size_t folder = static_cast<std::size_t>(last_part(output.target) - output.target);
  constexpr char NAME[] = "KELVOR00.TMP";
  if (folder + sizeof NAME > sizeof output.temporary) {
    dos_error = 3;  // path not found: too long
    return -1;
  }
  std::memcpy(output.temporary, output.target, folder);
  char* const name = output.temporary + folder;
  std::memcpy(name, NAME, sizeof NAME);
  for (int n = 0; n < 100; ++n) {
    name[6] = static_cast<char>('0' + n / 10);
    name[7] = static_cast<char>('0' + n % 10);
    if (same_last_part(output.temporary, output.target)) continue;
    DosRegisters r;
    r.ax = 0x5B00;  // create a new file, never an existing one
    r.dx = offset_of(output.temporary);
    if (call_dos(r)) return r.ax;
    if (dos_error != DOS_FILE_EXISTS) break;
  }
  if (dos_error == DOS_FILE_EXISTS) dos_error = NO_TEMPORARY_NAME;
  output.temporary[0] = '\0';
  return -1;
}

bool write_in_place(OutputFile& output, const char* path) {
  output.temporary[0] = '\0';
  output.file = stream_for(dos_create(path));
  return output.file != nullptr;
}

/// The lead bytes of double-byte characters in the code page DOS uses, as DOS gives them
/// (function 6300h): pairs of first and last byte, ending with a pair of zeros. Empty for
/// a single-byte code page, and on a DOS that does not know the function.
const uint8_t* lead_byte_ranges() {
  static uint8_t ranges[2 * 8 + 2];
  static bool known = false;
  if (known) return ranges;
  known = true;
  const uint8_t none[2] = {0, 0};
  uint16_t segment;
  uint16_t offset = offset_of(none);  // what a DOS without the function leaves in DS:SI
  asm volatile("pushw %%ds\n\tint $0x21\n\tmov %%ds, %%ax\n\tpopw %%ds"
               : "=a"(segment), "+S"(offset)
               : "a"(0x6300)
               : "bx", "cx", "dx", "di", "memory", "cc");
  for (std::size_t i = 0; i + 2 < sizeof ranges; i += 2) {
    ranges[i] = peek_far(segment, static_cast<uint16_t>(offset + i));
    ranges[i + 1] = peek_far(segment, static_cast<uint16_t>(offset + i + 1));
    if (ranges[i] == 0 && ranges[i + 1] == 0) break;
  }
  return ranges;
}

}  // namespace

void use_host_arguments(int&, char**&) {}  // the start-up code has split the command tail

std::size_t count_name_characters(std::string_view name) { return name.size(); }

std::FILE* open_file(const char* path, const char* mode) {
  return stream_for(mode[0] == 'w' ? dos_create(path) : dos_open(path, 0));
}

int last_system_error() {
  if (dos_error == NO_TEMPORARY_NAME) return ALL_NAMES_TAKEN;
  return dos_error != 0 ? dos_error : DOS_GENERAL_FAILURE;
}

const char* system_error_text(int code) {
  // DOS's own words for its codes, as its programs print them.
  static const struct {
    int code;
    const char* text;
  } TEXTS[] = {
      {2, "File not found"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {5, "Access denied"},
      {6, "Invalid handle"},
      {8, "Insufficient memory"},
      {15, "Invalid drive"},
      {0x13, "Write protect error"},
      {0x15, "Drive not ready"},
      {0x1D, "Write fault"},
      {0x1E, "Read fault"},
      {0x1F, "General failure"},
      {0x20, "Sharing violation"},
      {0x21, "Lock violation"},
      {DOS_DISK_FULL, "Disk full"},
      {DOS_FILE_EXISTS, "File exists"},
      {0x52, "Cannot make directory entry"},
      {NOT_A_DOS_NAME, "Not a name DOS can give one file"},
  };
  if (code == ALL_NAMES_TAKEN)
    return "every name for a new file beside it is taken (KELVOR00.TMP to KELVOR99.TMP)";
  for (const auto& t : TEXTS)
    if (t.code == code) return t.text;
  static char text[24];
  std::snprintf(text, sizeof text, "DOS error %d", code);
  return text;
}

FileKind file_kind(const char* path) {
  if (is_device_name(path)) return FileKind::device;
  const long attributes = attributes_of(path);
  if (attributes < 0) return FileKind::missing;
  return (attributes & FOLDER) != 0 ? FileKind::folder : FileKind::regular;
}

std::FILE* open_for_reading(const char* path, Accept accept, FileKind& kind) {
  // A device is known by its name before it is opened: a read from CON or AUX would wait.
  kind = file_kind(path);
  if (kind == FileKind::device) return nullptr;
  if (kind == FileKind::folder) {
    // DOS opens no folder: a reader that takes any file finds none there.
    if (accept == Accept::any_file) kind = FileKind::missing;
    dos_error = DOS_ACCESS_DENIED;
    return nullptr;
  }
  const long handle = dos_open(path, 0);
  if (handle < 0) {
    kind = FileKind::missing;
    return nullptr;
  }
  kind = is_device(static_cast<uint16_t>(handle)) ? FileKind::device : FileKind::regular;
  if (kind != FileKind::regular && accept == Accept::regular_file) {
    dos_close(static_cast<uint16_t>(handle));
    return nullptr;
  }
  std::FILE* const stream = stream_for(handle);
  if (stream == nullptr) kind = FileKind::missing;
  return stream;
}

std::uintmax_t file_size(const char* path) {
  if (file_kind(path) != FileKind::regular) return 0;
  const long handle = dos_open(path, 0);
  if (handle < 0) return 0;
  DosRegisters r;
  r.ax = 0x4202;  // to the end, which is the size
  r.bx = static_cast<uint16_t>(handle);
  const bool known = call_dos(r);
  dos_close(static_cast<uint16_t>(handle));
  return known ? std::uintmax_t{r.dx} << 16 | r.ax : 0;
}

bool same_file(const char* a, const char* b) {
  // DOS has no links: a file has one full name, which TRUENAME gives for any spelling.
  char first[128];
  char second[128];
  return file_kind(a) == FileKind::regular && file_kind(b) == FileKind::regular &&
         full_name(a, first) && full_name(b, second) &&
         std::string_view(first) == std::string_view(second);
}

bool open_output_file(OutputFile& output, const char* path) {
  output.file = nullptr;
  output.temporary[0] = '\0';
  output.replaces = false;
  output.kept = false;
  const std::size_t length = std::strlen(path);
  if (is_device_name(path)) return write_in_place(output, path);
  if (length >= sizeof output.target || !is_file_name(path)) {
    dos_error = NOT_A_DOS_NAME;
    return false;
  }
  std::memcpy(output.target, path, length + 1);

  const long attributes = attributes_of(path);
  output.replaces = attributes >= 0;
  if (output.replaces && (attributes & (READ_ONLY | FOLDER)) != 0) {
    dos_error = DOS_ACCESS_DENIED;  // a read-only file or a folder stays as it is
    return false;
  }
  if (output.replaces) {  // a file that another program holds, or that cannot be written
    const long handle = dos_open(path, 1);
    if (handle < 0) return false;
    dos_close(static_cast<uint16_t>(handle));
  }
  output_in_progress = &output;
  dos_break_action = end_on_break;
  const long handle = create_beside(output);
  // A folder that has no room for another name (a full root folder) may still let the
  // file be written in place.
  if (handle < 0) return dos_error == DOS_ACCESS_DENIED && write_in_place(output, path);
  output.file = stream_for(handle);
  if (output.file == nullptr) {
    abandon_output_file(output);
    return false;
  }
  return true;
}

bool write_output_file(OutputFile& output, const char* bytes, std::size_t size) {
  // A full disk shows as a write that takes fewer bytes than it was given.
  return std::fwrite(bytes, 1, size, output.file) == size;
}

bool finish_output_file(OutputFile& output) {
  const bool closed = std::fclose(output.file) == 0;
  output.file = nullptr;
  if (output.temporary[0] == '\0' || !closed) {
    abandon_output_file(output);
    return closed;
  }
  // DOS renames no file over another: the old one goes first, then the new one takes its
  // name. Between the two no Ctrl-C may end the run.
  dos_break_action = go_on_after_break;
  const long attributes = output.replaces ? attributes_of(output.target) : 0;
  if (output.replaces && !remove_file(output.target)) {
    abandon_output_file(output);
    return false;
  }
  if (!rename_file(output.temporary, output.target)) {
    output.kept = true;  // the old file is gone: the new one, whole, stays under its own name
    return false;
  }
  if (attributes > 0 && (attributes & KEPT_ATTRIBUTES) != 0)
    set_attributes(output.target, static_cast<uint16_t>(attributes & KEPT_ATTRIBUTES));
  output.temporary[0] = '\0';
  return true;
}

const char* kept_output_file(const OutputFile& output) {
  return output.kept ? output.temporary : nullptr;
}

void abandon_output_file(OutputFile& output) {
  const uint16_t error = dos_error;
  if (output.file != nullptr) std::fclose(output.file);
  output.file = nullptr;
  if (output.temporary[0] != '\0') remove_file(output.temporary);
  output.temporary[0] = '\0';
  output_in_progress = nullptr;
  dos_error = error;
}

const char* manual_location() { return "README.TXT beside KELVOR.COM"; }

void write_standard_stream(std::FILE* stream, const char* text, std::size_t size) {
  // DOS text, as the console and a file redirected to expect it: every LF as CR LF.
  char dos_text[256];
  for (std::string_view rest(text, size); !rest.empty();) {
    const Copied done = copy_dos_text(rest, dos_text);
    if (std::fwrite(dos_text, 1, done.written, stream) < done.written) return;
    rest.remove_prefix(done.read);
  }
}

std::uint32_t to_batch_code_page(char (&)[NAME_BUFFER_SIZE]) { return 0; }

unsigned batch_code_page() { return 0; }

std::size_t batch_character_size(std::string_view name, std::size_t at) {
  const auto byte = static_cast<uint8_t>(name[at]);
  for (const uint8_t* range = lead_byte_ranges(); range[0] != 0 || range[1] != 0; range += 2)
    if (byte >= range[0] && byte <= range[1]) return at + 1 < name.size() ? 2 : 1;
  return 1;
}

bool find_other_letter_case(const char*, const char*, char (&)[NAME_BUFFER_SIZE]) {
  return false;  // DOS finds a name in any letter case itself
}
