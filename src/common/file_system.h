// What the host's file system says about a name: the kind of file it names and whether two
// names name one file. The host's own calls for this live in file_system_posix.cpp and
// file_system_win32.cpp, and nowhere else.
#pragma once

enum class FileKind { missing, regular, folder, pipe, socket, other };

/// The kind of file `path` names, links followed; `missing` when it names none.
FileKind file_kind(const char* path);

/// True when both names exist and name the same file, under any spelling and through any
/// symbolic or hard link.
bool same_file(const char* a, const char* b);
