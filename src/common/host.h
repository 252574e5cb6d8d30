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
/// Unicode command line as UTF-8; elsewhere they stay as they are.
void use_host_arguments(int& argc, char**& argv);

/// Characters of a name: its bytes on POSIX hosts, its UTF-8 characters on Windows.
std::size_t count_name_characters(std::string_view name);

/// Opens the file `path` names as std::fopen does.
std::FILE* open_file(const char* path, const char* mode);

enum class FileKind { missing, regular, folder, pipe, socket, other };

/// The kind of file `path` names, links followed; `missing` when it names none.
FileKind file_kind(const char* path);

/// The size in bytes of the file `path` names, links followed; 0 when it names none.
std::uintmax_t file_size(const char* path);

/// True when both names exist and name the same file, under any spelling and through any
/// symbolic or hard link.
bool same_file(const char* a, const char* b);

/// Writes `size` bytes of `text` to standard output, on Windows in the console's code page.
void write_standard_output(const char* text, std::size_t size);

/// Rewrites `name` in the code page the batch file is read in: on Windows the OEM code
/// page, elsewhere the same bytes. Returns 0, or, when the code page lacks a character of
/// `name`, the first such character (a Unicode code point) with `name` left as it was.
std::uint32_t to_batch_code_page(char (&name)[NAME_BUFFER_SIZE]);

/// The number of the code page to_batch_code_page writes in; 0 for bytes as they are.
unsigned batch_code_page();
