// What the program says: every message goes to standard output through print_message and
// fail_with_message, and every failure ends the process, with status 1, in the second. A
// warning, which changes nothing the run writes, goes to standard error.
#pragma once

#if defined(__GNUC__)
#define KELVOR_PRINTF_FORMAT(text, first) __attribute__((format(printf, text, first)))
#else
#define KELVOR_PRINTF_FORMAT(text, first)
#endif

/// Prints `format`, filled in as printf does, to standard output.
void print_message(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);

/// Prints `format`, filled in as printf does, to standard error.
void print_warning(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);

/// Prints `format`, filled in as printf does, to standard output and ends the process with
/// status 1. The C library closes the files still open, but a TextWriter's own buffer is
/// lost: a caller that has the batch file open closes it first (close_text_writer), so
/// that it keeps the copies written before.
[[noreturn]] void fail_with_message(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);
