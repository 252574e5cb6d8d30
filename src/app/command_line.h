// The command line: banner, usage text, options, and the three file names derived from
// the scene name. Gives the RunSettings; knows nothing of what the files hold.
#pragma once

#include "common/run_settings.h"

/// Prints the banner, which every run begins with.
void print_banner();

/// The settings that the arguments after argv[0] give. Returns only when they hold a base
/// name, in the batch file's code page, and all three file names; every failure (no
/// arguments, an invalid option, a missing, second or too long file name, a scene name
/// that code page cannot hold) ends the process.
RunSettings parse_command_line(int argc, char* argv[]);

/// Removes the extension of the file name in `name`, dot included: the part of its last
/// part (see find_last_part) from its first '.' on. Dots in folder names do not count.
void remove_extension(char (&name)[NAME_BUFFER_SIZE]);

/// Gives the file name in `name` the extension `extension` (without its dot) when its last
/// part has none; a name with an extension keeps it. Ends the process when the result
/// would not fit in `name`.
void add_missing_extension(char (&name)[NAME_BUFFER_SIZE], const char* extension);

/// 'a' to 'z' in upper case; every other byte unchanged.
char upcase_ascii(char c);
