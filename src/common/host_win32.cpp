#include "common/host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "common/messages.h"
#include "common/utf8.h"

namespace {

/// UTF-16 units of the longest command line and the longest path Windows takes.
constexpr int WIDE_TEXT_SIZE = 32768;

/// `text` (UTF-8, terminated) as UTF-16 in `wide`; empty when it does not convert.
const wchar_t* widen(const char* text, wchar_t (&wide)[WIDE_TEXT_SIZE]) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, WIDE_TEXT_SIZE) == 0)
    wide[0] = L'\0';
  return wide;
}

/// True when the system takes `wide` for a DOS device, CON, NUL, AUX, COM1, LPT1, PRN and the
/// like, with any extension and in any folder ("aux.vue", "sub\nul.bat"): its full name is
/// then the device's, such as \\.\aux. So a device is known without being opened: opening
/// AUX opens a serial port, and CON opens only where a console is. A name given in the
/// device namespace or on a share (\\.\pipe\x, \\server\share) is told by opening it.
bool is_device_name(const wchar_t* wide) {
  const auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (slash(wide[0]) && slash(wide[1])) return false;
  wchar_t full[16];  // room for the longest device name, \\.\CONOUT$
  const DWORD size = GetFullPathNameW(wide, std::size(full), full, nullptr);
  return size > 0 && size < std::size(full) && std::wcsncmp(full, L"\\\\.\\", 4) == 0;
}

/// A handle on the file `wide` names, only to tell what it is, or INVALID_HANDLE_VALUE.
/// Opening for no access, with backup semantics, works for folders, devices and files in
/// use; a console opens only for reading.
HANDLE open_to_identify(const wchar_t* wide) {
  for (const DWORD access : {DWORD{0}, DWORD{GENERIC_READ}}) {
    const HANDLE file = CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
  }
  return INVALID_HANDLE_VALUE;
}

/// The volume and file index that tell a file apart, or false when `path` names none, or
/// names a device, which is no file that a run could overwrite.
bool identify(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
  wchar_t wide[WIDE_TEXT_SIZE];
  if (is_device_name(widen(path, wide))) return false;
  const HANDLE file = open_to_identify(wide);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

/// The kind of file `file` is open on. A device's attributes may say it is a file (AUX,
/// NUL); the handle's type does not lie.
FileKind kind_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
      return GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                 ? FileKind::folder
                 : FileKind::regular;
    case FILE_TYPE_PIPE: return FileKind::pipe;
    default: return FileKind::device;
  }
}

/// Copies `text` into `buffer`, terminated. False when it does not fit.
template <std::size_t size>
bool copy_path(char (&buffer)[size], const char* text) {
  const std::size_t length = std::strlen(text);
  if (length >= size) return false;
  std::memcpy(buffer, text, length + 1);
  return true;
}

/// Creates a new file beside `output.target`, with `attributes`, and names it in
/// `output.temporary`, or gives INVALID_HANDLE_VALUE (GetLastError says why).
HANDLE create_beside(OutputFile& output, DWORD attributes) {
  constexpr int MOST_TRIES = 100;
  for (int n = 1; n <= MOST_TRIES; ++n) {
    const int size = std::snprintf(output.temporary, sizeof output.temporary, "%s.kelvor-%lu-%d.tmp",
                                   output.target, GetCurrentProcessId(), n);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof output.temporary) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      break;
    }
    wchar_t wide[WIDE_TEXT_SIZE];
    const HANDLE file = CreateFileW(widen(output.temporary, wide), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, attributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  output.temporary[0] = '\0';
  return INVALID_HANDLE_VALUE;
}

bool write_in_place(OutputFile& output, const char* path) {
  output.temporary[0] = '\0';
  output.file = open_file(path, "wb");
  return output.file != nullptr;
}

/// The Unicode code point that starts at `text`, which holds `size` UTF-16 units.
std::uint32_t code_point(const wchar_t* text, int size) {
  if (size > 1 && IS_HIGH_SURROGATE(text[0]) && IS_LOW_SURROGATE(text[1]))
    return 0x10000 + ((static_cast<std::uint32_t>(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00u);
  return text[0];
}

/// The first surrogate in `text` that stands without its pair, or 0. Converted, it would
/// become U+FFFD and name another file than the one given.
unsigned lone_surrogate(const wchar_t* text) {
  for (; *text != L'\0'; ++text) {
    if (IS_HIGH_SURROGATE(text[0]) && IS_LOW_SURROGATE(text[1]))
      ++text;
    else if (IS_HIGH_SURROGATE(text[0]) || IS_LOW_SURROGATE(text[0]))
      return text[0];
  }
  return 0;
}

}  // namespace

void use_host_arguments(int& argc, char**& argv) {
  // Each UTF-16 unit takes at most 3 bytes of UTF-8; each argument takes at least 2 units
  // of the command line, with its separator.
  static char text[4 * WIDE_TEXT_SIZE];
  static char* args[WIDE_TEXT_SIZE / 2 + 1];
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count >= WIDE_TEXT_SIZE / 2) return;
  int used = 0;
  for (int i = 0; i < count; ++i) {
    if (const unsigned lone = lone_surrogate(wide[i]); lone != 0 && i > 0)
      fail_with_message("\nArgument %d is not valid Unicode: U+%04X stands without its pair\n", i, lone);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text + used,
                                         static_cast<int>(sizeof text) - used, nullptr, nullptr);
    if (size == 0) return;
    args[i] = text + used;
    used += size;
  }
  args[count] = nullptr;
  argc = count;
  argv = args;
}

std::size_t count_name_characters(std::string_view name) {
  std::size_t characters = 0;
  for (const char c : name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters;
}

std::FILE* open_file(const char* path, const char* mode) {
  wchar_t wide_path[WIDE_TEXT_SIZE];
  wchar_t wide_mode[WIDE_TEXT_SIZE];
  return _wfopen(widen(path, wide_path), widen(mode, wide_mode));
}

int last_system_error() {
  const DWORD code = GetLastError();
  return static_cast<int>(code != 0 ? code : ERROR_IO_DEVICE);
}

const char* system_error_text(int code) {
  static wchar_t wide[1024];
  static char text[3 * std::size(wide)];
  const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     static_cast<DWORD>(code), 0, wide, std::size(wide), nullptr);
  const int size = units == 0 ? 0
                              : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), text,
                                                    sizeof text - 1, nullptr, nullptr);
  if (size <= 0) {
    std::snprintf(text, sizeof text, "error %d", code);
    return text;
  }
  std::size_t end = static_cast<std::size_t>(size);  // without the line end the text comes with
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
  // and without its full stop, as strerror's texts: "File not found", to which a cause adds
  // "; name the animation with -a".
  if (end > 1 && text[end - 1] == '.' && text[end - 2] != '.') --end;
  text[end] = '\0';
  return text;
}

FileKind file_kind(const char* path) {
  wchar_t wide[WIDE_TEXT_SIZE];
  if (is_device_name(widen(path, wide))) return FileKind::device;
  const HANDLE file = open_to_identify(wide);
  if (file == INVALID_HANDLE_VALUE) return FileKind::missing;
  const FileKind kind = kind_of(file);
  CloseHandle(file);
  return kind;
}

std::FILE* open_for_reading(const char* path, Accept accept, FileKind& kind) {
  // A device is told by its name before it is opened for reading: AUX may wait there.
  if (accept == Accept::regular_file && (kind = file_kind(path)) != FileKind::regular) return nullptr;
  std::FILE* file = open_file(path, "rb");
  kind = file != nullptr ? kind_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) : FileKind::missing;
  if (file != nullptr && accept == Accept::regular_file && kind != FileKind::regular) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::uintmax_t file_size(const char* path) {
  wchar_t wide[WIDE_TEXT_SIZE];
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widen(path, wide), GetFileExInfoStandard, &data)) return 0;
  return static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

bool same_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return identify(a, first) && identify(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool open_output_file(OutputFile& output, const char* path) {
  output.file = nullptr;
  output.temporary[0] = '\0';
  const FileKind kind = file_kind(path);
  output.replaces = kind == FileKind::regular;
  if (!copy_path(output.target, path) || (kind != FileKind::regular && kind != FileKind::missing))
    return write_in_place(output, path);
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;  // of the new file
  if (output.replaces) {
    // A file the user may not write (read-only, or open elsewhere without sharing the
    // right to write it or to replace it) stays as it is. Wine lets root open a read-only
    // file for writing: the attribute is looked at itself.
    wchar_t wide[WIDE_TEXT_SIZE];
    const DWORD existing = GetFileAttributesW(widen(path, wide));
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    const HANDLE file =
        CreateFileW(wide, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    // The new file is hidden, a system file or left out of the index, as the old one was.
    constexpr DWORD KEPT =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & KEPT) != 0) attributes = existing & KEPT;
  }
  const HANDLE file = create_beside(output, attributes);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE ? write_in_place(output, path)
                                                                               : false;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(file);
  output.file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
  if (output.file == nullptr) {
    const DWORD error = GetLastError();
    if (descriptor >= 0) _close(descriptor);
    abandon_output_file(output);
    SetLastError(error);
    return false;
  }
  return true;
}

bool write_output_file(OutputFile& output, const char* bytes, std::size_t size) {
  // WriteFile itself, until every byte is written: where a disk fills up, wine writes what
  // fits and says nothing, and only the next call says why it writes no more (the C
  // library's fwrite would give up at the first without a reason).
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(output.file)));
  constexpr std::size_t MOST_AT_ONCE = std::size_t{1} << 30;
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(file, bytes, static_cast<DWORD>(std::min(size, MOST_AT_ONCE)), &written, nullptr))
      return false;
    if (written == 0) {  // no progress, and no reason given
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

bool finish_output_file(OutputFile& output) {
  bool done = std::fclose(output.file) == 0;
  output.file = nullptr;
  if (output.temporary[0] == '\0') return done;
  // One rename puts the file in place, or leaves the file it replaces as it was. Not
  // ReplaceFileW, which would keep the access rights of the file replaced: it may fail
  // after it has taken that file away, and wine's deletes the file that a symbolic link
  // in its place points to.
  wchar_t from[WIDE_TEXT_SIZE];
  wchar_t to[WIDE_TEXT_SIZE];
  widen(output.temporary, from);
  if (done) done = MoveFileExW(from, widen(output.target, to), MOVEFILE_REPLACE_EXISTING) != 0;
  if (done) return true;
  const DWORD error = GetLastError();
  DeleteFileW(from);
  SetLastError(error);
  return false;
}

void abandon_output_file(OutputFile& output) {
  const DWORD error = GetLastError();
  if (output.file != nullptr) std::fclose(output.file);
  output.file = nullptr;
  wchar_t wide[WIDE_TEXT_SIZE];
  if (output.temporary[0] != '\0') DeleteFileW(widen(output.temporary, wide));
  SetLastError(error);
}

const char* manual_location() { return "README.txt beside kelvor.exe"; }

void write_standard_stream(std::FILE* stream, const char* text, std::size_t size) {
  static wchar_t wide[WIDE_TEXT_SIZE];
  static char oem[2 * WIDE_TEXT_SIZE];  // a unit takes at most 2 bytes in any OEM code page
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), wide, WIDE_TEXT_SIZE);
  const HANDLE output = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(output, &mode)) {
    WriteConsoleW(output, wide, static_cast<DWORD>(units), &written, nullptr);
    return;
  }
  if (GetOEMCP() == CP_UTF8) {  // the text as it is held
    std::fwrite(text, 1, size, stream);
    return;
  }
  // No OEM code page has a character beyond U+FFFF, and each half of its pair would become
  // a '?' of its own: the pair becomes one '?', as one character.
  int kept = 0;
  for (int i = 0; i < units; ++i, ++kept) {
    const bool pair = i + 1 < units && IS_SURROGATE_PAIR(wide[i], wide[i + 1]);
    wide[kept] = pair ? L'?' : wide[i];
    i += pair ? 1 : 0;
  }
  // Without best fit a character the code page lacks becomes '?': 437 would write U+266A
  // as 0x0D, a carriage return, and 850 'ā' as 'a'.
  const int bytes = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide, kept, oem, sizeof oem,
                                        nullptr, nullptr);
  std::fwrite(oem, 1, static_cast<std::size_t>(bytes), stream);
}

std::uint32_t to_batch_code_page(char (&name)[NAME_BUFFER_SIZE]) {
  if (GetOEMCP() == CP_UTF8) return 0;  // the batch file is read as UTF-8, as the name is held
  wchar_t wide[NAME_BUFFER_SIZE];
  const int units = MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, NAME_BUFFER_SIZE);
  char converted[NAME_BUFFER_SIZE];
  BOOL lacking = FALSE;
  if (WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide, units, converted, sizeof converted,
                          nullptr, &lacking) != 0 && !lacking) {
    CopyMemory(name, converted, sizeof converted);
    return 0;
  }
  for (int i = 0; i + 1 < units; ++i) {  // find the first character that has no form there
    const int length = IS_HIGH_SURROGATE(wide[i]) && i + 2 < units ? 2 : 1;
    char one[8];
    lacking = FALSE;
    if (WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide + i, length, one, sizeof one,
                            nullptr, &lacking) == 0 || lacking)
      return code_point(wide + i, length);
    i += length - 1;
  }
  return 0xFFFD;  // not text at all
}

unsigned batch_code_page() { return GetOEMCP(); }

std::size_t batch_character_size(std::string_view name, std::size_t at) {
  if (GetOEMCP() == CP_UTF8) return utf8_character_size(name[at]);  // the name is held so
  const bool pair = IsDBCSLeadByteEx(CP_OEMCP, static_cast<BYTE>(name[at])) && at + 1 < name.size();
  return pair ? 2 : 1;
}

// Windows finds a file by its name in any letter case, and so does wine on a Linux folder.
bool find_other_letter_case(const char*, const char*, char (&)[NAME_BUFFER_SIZE]) { return false; }
