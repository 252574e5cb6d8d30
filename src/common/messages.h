// What the program says: every message goes to standard output through these two
// functions, and every failure ends the process, with status 1, in the second.
#pragma once

#if defined(__GNUC__)
#define KELVOR_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#define KELVOR_VPRINTF_FORMAT __attribute__((format(printf, 1, 0)))  // for a va_list
#else
#define KELVOR_PRINTF_FORMAT
#define KELVOR_VPRINTF_FORMAT
#endif

/// Prints `format`, filled in as printf does, to standard output.
void print_message(const char* format, ...) KELVOR_PRINTF_FORMAT;

/// Prints `format`, filled in as printf does, to standard output and ends the process with
/// status 1. Files still open are flushed and closed on the way out.
[[noreturn]] void fail_with_message(const char* format, ...) KELVOR_PRINTF_FORMAT;
