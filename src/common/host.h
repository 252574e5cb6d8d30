// What differs between hosts: how names reach the program and are spelled inside it, how
// files are opened and told apart, and what standard output and the batch file's reader
// expect. POSIX hosts take names as bytes. Windows gives the program its command line as
// Unicode text; inside the program names are then UTF-8, files are opened by their
// Unicode names, and standard output and the batch file's names are in the console's
// OEM code page, which cmd reads batch files in. The host's own calls live in
// host_posix.cpp and host_win32.cpp, and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <host_limits.h>

#include "common/run_settings.h"

/// Replaces the arguments given to main with the host's own text of them: on Windows the
/// Unicode command line as UTF-8, and the run ends when an argument is not valid Unicode
/// (a surrogate without its pair), so that no character is ever replaced; elsewhere they
/// stay as they are.
void use_host_arguments(int& argc, char**& argv);

/// Characters of a name: its bytes on POSIX hosts, its UTF-8 characters on Windows.
std::size_t count_name_characters(std::string_view name);

/// Opens the file `path` names as std::fopen does.
std::FILE* open_file(const char* path, const char* mode);

/// The host's code for why the call just made failed: errno, or on Windows GetLastError().
/// Never 0: a failure that left no code gets the host's code for an input/output error.
int last_system_error();

/// The code last_system_error gives when every name for a new file beside the one to be
/// replaced is taken (see OutputFile); system_error_text says which names. No code of the
/// host's own is negative.
constexpr int ALL_NAMES_TAKEN = -1;

/// The host's text for the failure `code`, as strerror gives it, or on Windows
/// FormatMessageW, in UTF-8 and without a line end or a final full stop, as strerror's.
/// Valid until the next call.
const char* system_error_text(int code);

enum class FileKind { missing, regular, folder, device, pipe, socket };

/// The kind as the messages name it: "a folder", "a device", ...; empty for `missing` and
/// `regular`.
constexpr const char* describe_kind(FileKind kind) {
  switch (kind) {
    case FileKind::folder: return "a folder";
    case FileKind::device: return "a device";
    case FileKind::pipe: return "a pipe";
    case FileKind::socket: return "a socket";
    case FileKind::missing:
    case FileKind::regular: break;
  }
  return "";
}

/// The kind of file `path` names, links followed; `missing` when it names none, or none
/// that this process may look at. Looking never waits, on a device or a pipe either.
FileKind file_kind(const char* path);

/// What a file opened for reading may be.
enum class Accept {
  any_file,      // a pipe waits for its writer, as a reader of a pipe expects
  regular_file,  // anything else is closed again at once, and never waited for
};

/// Opens `path` for reading, as binary, and sets `kind` to the kind of file opened, told by
/// the open file rather than by its name, which may have been changed since it was looked
/// at. Null when it cannot be opened (`kind` is then `missing`, and last_system_error says
/// why, or `socket` for a socket, which no one opens), or when `accept` refuses what it is
/// (`kind` says what).
std::FILE* open_for_reading(const char* path, Accept accept, FileKind& kind);

/// The size in bytes of the file `path` names, links followed; 0 when it names none.
std::uintmax_t file_size(const char* path);

/// True when both names exist and name the same file, under any spelling and through any
/// symbolic or hard link.
bool same_file(const char* a, const char* b);

// An OutputFile's paths hold OUTPUT_PATH_SIZE bytes each (host_limits.h).

/// A file written whole or not at all, so that a failed run leaves the file it was to
/// replace as it was, and a run that succeeds leaves it the same file in all but its bytes.
/// The bytes go to a new file beside it (in its folder, links followed), under a name that
/// no other run takes: on Linux and Windows "<name>.kelvor-<process>-<n>.tmp", with the
/// first n from 1 to 100 that is free, on DOS the first of KELVOR00.TMP to KELVOR99.TMP
/// that is free and is not its own name. Once the new file is whole:
/// - it takes the old one's name, by one rename where the host has one, where nobody could
///   tell them apart but by their bytes: the old file has no other name, no mount on it and
///   nothing of its own that the new one would lack (access rights beyond its permissions,
///   attributes the user gave it), and the new one could be given all that a rename keeps
///   (owner, group and permissions; on Windows attributes, access rights and short name,
///   which the host's own call for replacing carries over);
/// - elsewhere, or where that rename fails, its bytes are copied into the old file, which
///   thus stays the same file, and it is removed. Where that copy fails the old file may
///   have lost its bytes: the new file is then kept whole (kept_output_file names it).
///   (DOS, which renames no file over another and has no links, removes the old file and
///   renames the new one, which takes the old one's attributes; where that rename fails,
///   the new file is kept. Ctrl-C between the two is not taken.)
/// A new file beside an existing one needs room for both. A file that is not a regular one
/// (a pipe, a device), a file that its name reaches without naming its folder (through a
/// process's open files, or removed since it was opened), and an existing file beside
/// which no new file can be made (a folder that may not be written, a disk without room
/// for another file) are written in place. A run that the user ends (Ctrl-C, Ctrl-Break,
/// a signal that ends the process, the console closing) removes the new file first, unless
/// its bytes are being copied into the old file: that copy ends first.
struct OutputFile {
  std::FILE* file = nullptr;
  char target[OUTPUT_PATH_SIZE] = {};     // the file replaced: the name given, links followed
  char temporary[OUTPUT_PATH_SIZE] = {};  // the new file beside it; empty: written in place
  bool replaces = false;                  // the target exists
  bool kept = false;                      // the new file is kept: copying it in failed
};

/// Opens `path` for writing, as binary. False when it cannot be written: an existing file
/// that may not be written, a missing folder, a folder in its place, no name free for the
/// new file (last_system_error says why); nothing is changed then. A write past the
/// process's file-size limit, or to a pipe that nobody reads any more, then fails, as on a
/// full disk, rather than ending the process.
bool open_output_file(OutputFile& output, const char* path);

/// Writes `size` bytes to the file. False when a write failed (last_system_error says why);
/// some of the bytes may have been written then.
bool write_output_file(OutputFile& output, const char* bytes, std::size_t size);

/// Closes the file and puts it in place. False when closing, moving or copying it failed
/// (last_system_error says why): the file replaced is then left as it was, but for a copy
/// that failed, after which the new file is kept.
bool finish_output_file(OutputFile& output);

/// The name of the new file, which holds all the bytes written, when finish_output_file
/// could not copy it into the file it was to replace; null otherwise.
const char* kept_output_file(const OutputFile& output);

/// Closes the file and, unless it was written in place, removes it: the file it was to
/// replace keeps its bytes.
void abandon_output_file(OutputFile& output);

/// Writes `size` bytes of `text` to `stream`, standard output or standard error. On Windows
/// a console gets the text itself, whatever its code page; a file or a pipe gets it in the
/// OEM code page, with '?' for a character the code page lacks, never a look-alike or a
/// control byte.
void write_standard_stream(std::FILE* stream, const char* text, std::size_t size);

/// Where the manual is, as a user of this host finds it.
const char* manual_location();

/// Rewrites `name` in the code page the batch file is read in: on Windows the OEM code
/// page, elsewhere the same bytes. Returns 0, or, when the code page lacks a character of
/// `name`, the first such character (a Unicode code point) with `name` left as it was.
std::uint32_t to_batch_code_page(char (&name)[NAME_BUFFER_SIZE]);

/// The number of the code page to_batch_code_page writes in; 0 for bytes as they are.
unsigned batch_code_page();

/// Bytes of the character that begins at `at` in `name`, a name as the batch file spells
/// it: on Windows 1, or 2 for a double-byte character of the OEM code page (932, 936, 949,
/// 950); elsewhere the bytes of a UTF-8 character when `name` is UTF-8, and 1 when it is
/// not, so that a caller asks about the part of a name it cuts.
std::size_t batch_character_size(std::string_view name, std::size_t at);

/// On a host whose file names tell letter case apart: the first name in byte order after
/// `after` (empty: the first of all) of a file in the folder of `path` whose name is the
/// last part of `path` in other letter case, 'A' to 'Z' being 'a' to 'z', written with that
/// folder into `found`; false when there is none. Always false on a host whose file names
/// ignore letter case: there `path` names such a file itself.
bool find_other_letter_case(const char* path, const char* after, char (&found)[NAME_BUFFER_SIZE]);
