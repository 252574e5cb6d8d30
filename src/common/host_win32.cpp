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
    const HANDLE file =
        CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
      return GetFileInformationByHandle(file, &info) &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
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

/// Names tried for a new file beside the one to be replaced.
constexpr int MOST_NEW_FILE_NAMES = 100;

// The user's end of the run (Ctrl-C, Ctrl-Break, the console closing) removes the new file
// first, while it is not in place yet; the system's handler then ends the run as the event
// asks. The handler runs in a thread of its own, so the lock keeps it waiting while the
// new file is made, put in place, copied or removed.
CRITICAL_SECTION new_file_lock;
wchar_t removed_at_the_end[WIDE_TEXT_SIZE];
bool remove_at_the_end = false;

BOOL WINAPI remove_new_file_and_end(DWORD) {
  EnterCriticalSection(&new_file_lock);
  // The file is open, shared for deleting: it goes when the run ends and closes it.
  if (remove_at_the_end) DeleteFileW(removed_at_the_end);
  remove_at_the_end = false;
  LeaveCriticalSection(&new_file_lock);
  return FALSE;  // on to the next handler, in the end the system's
}

/// Takes the lock on the new file; the first time, also sets up the handler that removes
/// it. Taken again by the thread that holds it, it is held until released as often.
void lock_new_file() {
  static bool handled = false;
  if (!handled) {
    InitializeCriticalSection(&new_file_lock);
    SetConsoleCtrlHandler(remove_new_file_and_end, TRUE);
    handled = true;
  }
  EnterCriticalSection(&new_file_lock);
}

void unlock_new_file() { LeaveCriticalSection(&new_file_lock); }

/// Creates a new file beside `output.target`, with `attributes`, and names it in
/// `output.temporary`; from then on the user's end of the run removes it. Gives
/// INVALID_HANDLE_VALUE when no such file can be made (GetLastError says why,
/// ALL_NAMES_TAKEN when every name is taken).
HANDLE create_beside(OutputFile& output, DWORD attributes) {
  for (int n = 1; n <= MOST_NEW_FILE_NAMES; ++n) {
    const int size = std::snprintf(output.temporary, sizeof output.temporary,
                                   "%s.kelvor-%lu-%d.tmp", output.target, GetCurrentProcessId(), n);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof output.temporary) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      break;
    }
    lock_new_file();
    const HANDLE file =
        CreateFileW(widen(output.temporary, removed_at_the_end), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr);
    const DWORD error = GetLastError();
    remove_at_the_end = file != INVALID_HANDLE_VALUE;
    unlock_new_file();
    if (file != INVALID_HANDLE_VALUE) return file;
    SetLastError(error);
    if (error != ERROR_FILE_EXISTS) break;
    if (n == MOST_NEW_FILE_NAMES) SetLastError(static_cast<DWORD>(ALL_NAMES_TAKEN));
  }
  output.temporary[0] = '\0';
  return INVALID_HANDLE_VALUE;
}

bool write_in_place(OutputFile& output, const char* path) {
  output.temporary[0] = '\0';
  output.file = open_file(path, "wb");
  return output.file != nullptr;
}

/// True when the existing file `wide` may be written: it is not read-only, nor open
/// elsewhere without sharing the right to write it. Wine lets root open a read-only file
/// for writing: the attribute is looked at itself.
bool may_write(const wchar_t* wide) {
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const HANDLE file =
      CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

/// The attributes a new file takes from the file `wide` it replaces: hidden, a system
/// file, left out of the index.
DWORD attributes_to_keep(const wchar_t* wide) {
  constexpr DWORD KEPT =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & KEPT) == 0)
    return FILE_ATTRIBUTE_NORMAL;
  return attributes & KEPT;
}

/// True when the file is to be written in place, as no new file could be made beside it
/// for `error`: no right to make one or a name too long, where the file itself may yet be
/// written, or, beside a file that `replaces` names, no room for another.
bool write_in_place_instead(DWORD error, bool replaces) {
  if (error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE) return true;
  return replaces && (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL);
}

/// Gives `output` a stream that writes to `file`, its new file. False, with the new file
/// removed, when it cannot.
bool open_stream(OutputFile& output, HANDLE file) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(file);
  output.file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
  if (output.file != nullptr) return true;
  const DWORD error = GetLastError();
  if (descriptor >= 0) _close(descriptor);
  abandon_output_file(output);
  SetLastError(error);
  return false;
}

/// Writes all `size` bytes at `bytes` to `file`. False when a write failed.
bool write_all(HANDLE file, const char* bytes, std::size_t size) {
  // WriteFile itself, until every byte is written: where a disk fills up, wine writes what
  // fits and says nothing, and only the next call says why it writes no more (the C
  // library's fwrite would give up at the first without a reason).
  constexpr std::size_t MOST_AT_ONCE = std::size_t{1} << 30;
  while (size > 0) {
    DWORD written = 0;
    const auto now = static_cast<DWORD>(std::min(size, MOST_AT_ONCE));
    if (!WriteFile(file, bytes, now, &written, nullptr)) return false;
    if (written == 0) {  // no progress, and no reason given
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

/// Removes the new file, keeping the last error: for a failure.
void remove_new_file(OutputFile& output) {
  const DWORD error = GetLastError();
  lock_new_file();
  wchar_t wide[WIDE_TEXT_SIZE];
  DeleteFileW(widen(output.temporary, wide));
  remove_at_the_end = false;
  unlock_new_file();
  SetLastError(error);
}

/// Moves the new file to the target's name, in place of any file there.
bool move_into_place(const OutputFile& output) {
  static wchar_t from[WIDE_TEXT_SIZE];
  static wchar_t to[WIDE_TEXT_SIZE];
  widen(output.temporary, from);
  return MoveFileExW(from, widen(output.target, to), MOVEFILE_REPLACE_EXISTING) != 0;
}

/// True when ReplaceFileW may put the new file in place of the file `wide`, and nobody
/// could tell the two apart but by their bytes: it has one name, no link stands in its
/// place (which would be replaced), and nobody holds it open without sharing the right to
/// delete it (where ReplaceFileW may leave a file of its own behind).
bool can_be_replaced(const wchar_t* wide) {
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return false;
  const HANDLE file =
      CreateFileW(wide, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool one_name = GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1;
  CloseHandle(file);
  return one_name;
}

/// Puts the new file in place of the target with ReplaceFileW, which gives it the target's
/// attributes, access rights and short name. False when it did not (GetLastError says why).
bool replace_target(const OutputFile& output) {
  // Full names: wine's ReplaceFileW makes a file of its own in the folder the name gives.
  static wchar_t name[WIDE_TEXT_SIZE];
  static wchar_t replaced[WIDE_TEXT_SIZE];
  static wchar_t replacement[WIDE_TEXT_SIZE];
  const auto full = [](const char* path, wchar_t (&full_name)[WIDE_TEXT_SIZE]) {
    const DWORD size = GetFullPathNameW(widen(path, name), WIDE_TEXT_SIZE, full_name, nullptr);
    return size > 0 && size < WIDE_TEXT_SIZE;
  };
  return full(output.target, replaced) && full(output.temporary, replacement) &&
         ReplaceFileW(replaced, replacement, nullptr, 0, nullptr, nullptr) != 0;
}

/// Copies the bytes of the file `from` over those of the file `to`, which keeps all else
/// it has, and cuts it where they end. False when a read, a write or the close failed
/// (GetLastError says why).
bool copy_bytes(const char* from, const char* to) {
  wchar_t wide[WIDE_TEXT_SIZE];
  const HANDLE source =
      CreateFileW(widen(from, wide), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (source == INVALID_HANDLE_VALUE) return false;
  const HANDLE destination = CreateFileW(
      widen(to, wide), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool copied = destination != INVALID_HANDLE_VALUE;
  static char block[64 * 1024];
  for (DWORD got = 0; copied;) {
    copied = ReadFile(source, block, sizeof block, &got, nullptr) != 0;
    if (!copied || got == 0) break;
    copied = write_all(destination, block, got);
  }
  copied = copied && SetEndOfFile(destination);
  const DWORD error = GetLastError();
  if (destination != INVALID_HANDLE_VALUE && !CloseHandle(destination)) copied = false;
  CloseHandle(source);
  SetLastError(error);
  return copied;
}

/// Copies the new file into the target and removes it, or keeps it when the copy fails.
bool copy_into_target(OutputFile& output) {
  const bool copied = copy_bytes(output.temporary, output.target);
  const DWORD error = GetLastError();
  wchar_t wide[WIDE_TEXT_SIZE];
  if (copied) DeleteFileW(widen(output.temporary, wide));
  output.kept = !copied;
  SetLastError(error);
  return copied;
}

/// Puts the new file in place of the existing target: replaced where can_be_replaced
/// holds, copied into the target elsewhere, or where ReplaceFileW left it as it was.
bool put_in_place_of_target(OutputFile& output) {
  wchar_t wide[WIDE_TEXT_SIZE];
  if (!can_be_replaced(widen(output.target, wide))) return copy_into_target(output);
  if (replace_target(output)) return true;
  const DWORD error = GetLastError();
  if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
    return copy_into_target(output);
  // ReplaceFileW took the target away and could not put the new file there.
  output.kept = !move_into_place(output);
  return !output.kept;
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
      fail_with_message("\nArgument %d is not valid Unicode: U+%04X stands without its pair\n", i,
                        lone);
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
  if (code == ALL_NAMES_TAKEN) {
    const unsigned long process = GetCurrentProcessId();
    std::snprintf(text, sizeof text,
                  "every name for a new file beside it is taken (its name followed by "
                  ".kelvor-%lu-1.tmp to .kelvor-%lu-%d.tmp)",
                  process, process, MOST_NEW_FILE_NAMES);
    return text;
  }
  const DWORD units =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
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
  if (accept == Accept::regular_file && (kind = file_kind(path)) != FileKind::regular)
    return nullptr;
  std::FILE* file = open_file(path, "rb");
  kind = file != nullptr ? kind_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))))
                         : FileKind::missing;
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
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool open_output_file(OutputFile& output, const char* path) {
  output.file = nullptr;
  output.temporary[0] = '\0';
  output.kept = false;
  const FileKind kind = file_kind(path);
  output.replaces = kind == FileKind::regular;
  if (!copy_path(output.target, path) || (kind != FileKind::regular && kind != FileKind::missing))
    return write_in_place(output, path);
  wchar_t wide[WIDE_TEXT_SIZE];
  widen(path, wide);
  // A file the user may not write stays as it is, though a new one could take its place.
  if (output.replaces && !may_write(wide)) return false;
  const HANDLE file =
      create_beside(output, output.replaces ? attributes_to_keep(wide) : FILE_ATTRIBUTE_NORMAL);
  if (file != INVALID_HANDLE_VALUE) return open_stream(output, file);
  return write_in_place_instead(GetLastError(), output.replaces) && write_in_place(output, path);
}

bool write_output_file(OutputFile& output, const char* bytes, std::size_t size) {
  return write_all(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(output.file))), bytes, size);
}

bool finish_output_file(OutputFile& output) {
  const bool closed = std::fclose(output.file) == 0;
  output.file = nullptr;
  if (output.temporary[0] == '\0') return closed;
  lock_new_file();  // the user's end of the run waits until it is in place, removed or kept
  const bool done =
      closed && (output.replaces ? put_in_place_of_target(output) : move_into_place(output));
  if (!done && !output.kept) remove_new_file(output);
  remove_at_the_end = false;
  unlock_new_file();
  return done;
}

const char* kept_output_file(const OutputFile& output) {
  return output.kept ? output.temporary : nullptr;
}

void abandon_output_file(OutputFile& output) {
  const DWORD error = GetLastError();
  if (output.file != nullptr) std::fclose(output.file);
  output.file = nullptr;
  if (output.temporary[0] != '\0') remove_new_file(output);
  SetLastError(error);
}

const char* manual_location() { return "README.txt beside kelvor.exe"; }

void write_standard_stream(std::FILE* stream, const char* text, std::size_t size) {
  static wchar_t wide[WIDE_TEXT_SIZE];
  static char oem[2 * WIDE_TEXT_SIZE];  // a unit takes at most 2 bytes in any OEM code page
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), wide, WIDE_TEXT_SIZE);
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
