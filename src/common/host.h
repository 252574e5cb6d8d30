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

enum class FileKind { missing, regular, folder, device, pipe, socket };

/// The kind of file `path` names, links followed; `missing` when it names none, or none
/// that this process may look at.
FileKind file_kind(const char* path);

/// The size in bytes of the file `path` names, links followed; 0 when it names none.
std::uintmax_t file_size(const char* path);

/// True when both names exist and name the same file, under any spelling and through any
/// symbolic or hard link.
bool same_file(const char* a, const char* b);

/// Writes `size` bytes of `text` to `stream`, standard output or standard error. On Windows
/// a console gets the text itself, whatever its code page; a file or a pipe gets it in the
/// OEM code page, with '?' for a character the code page lacks, never a look-alike or a
/// control byte.
void write_standard_stream(std::FILE* stream, const char* text, std::size_t size);

/// Rewrites `name` in the code page the batch file is read in: on Windows the OEM code
/// page, elsewhere the same bytes. Returns 0, or, when the code page lacks a character of
/// `name`, the first such character (a Unicode code point) with `name` left as it was.
std::uint32_t to_batch_code_page(char (&name)[NAME_BUFFER_SIZE]);

/// The number of the code page to_batch_code_page writes in; 0 for bytes as they are.
unsigned batch_code_page();

/// Bytes of the character that begins at `at` in `name`, a name as the batch file spells
/// it: on Windows 1, or 2 for a double-byte character of the OEM code page (932, 936, 949,
/// 950); elsewhere the bytes of a UTF-8 character when `name` is UTF-8, and 1 when it is not.
std::size_t batch_character_size(std::string_view name, std::size_t at);
