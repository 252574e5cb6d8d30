// The parts of a file name that the program acts on: the folder part, which it keeps as
// it is, and the last part, which holds the extension and is cut to fit a DOS name; and
// the names of the files that have a name in other letter case, for the cause of a failure.
#pragma once

#include <cstddef>
#include <string_view>

/// Bytes of the character that begins at `at` in `name`.
using CharacterSize = std::size_t (*)(std::string_view name, std::size_t at);

/// Where the last part of `name` begins: after its last '\', '/' or ':' that is a
/// character of its own, so never at the second byte of a double-byte character
/// (Shift-JIS writes 'ソ' as 0x83 '\'). `character_size` says where characters begin.
std::size_t find_last_part(std::string_view name, CharacterSize character_size);

/// The names of the files that have `path` in other letter case (see find_other_letter_case
/// in common/host.h), as a cause names them: "A", "A and B", "A, B and C"; empty when there
/// are none. Valid until the next call.
const char* list_other_letter_cases(const char* path);
