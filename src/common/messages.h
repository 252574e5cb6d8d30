// What the program says: every message goes to standard output through print_message,
// fail_with_message and fail_because, and every failure ends the process, with status 1, in
// one of the last two. What the program knows of a failure's cause, which standard output's
// texts do not say, travels with the failure to standard error: a Cause, made by because and
// handed to fail_because.
#pragma once

#include <cstddef>

#include "common/run_settings.h"

#if defined(__GNUC__)
#define KELVOR_PRINTF_FORMAT(text, first) __attribute__((format(printf, text, first)))
#else
#define KELVOR_PRINTF_FORMAT(text, first)
#endif

/// Prints `format`, filled in as printf does, to standard output.
void print_message(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);

/// Prints `format`, filled in as printf does, to standard output and ends the process
/// with status 1. Nothing else is done on the way out: a caller that has the batch file
/// open abandons it first (abandon_text_writer), so that the file it was to replace keeps
/// its bytes.
[[noreturn]] void fail_with_message(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);

/// Bytes of a cause, terminator included. The longest names the batch file and the file in
/// which the whole of it was kept, whose path is an output file's (OUTPUT_PATH_SIZE), with
/// the system's reason. A longer cause is cut.
constexpr std::size_t CAUSE_SIZE = NAME_BUFFER_SIZE + OUTPUT_PATH_SIZE + 128;

/// Why a run fails, in words its message does not have: the file and the system's reason,
/// or what to do. The text belongs to messages.cpp. A Cause made otherwise than by because
/// (`{}`) is empty: no cause is known.
struct Cause {
  char text[CAUSE_SIZE] = {};
};

/// `format`, filled in as printf does, as the cause of a failure to come. It is filled in
/// at once: made before the batch file is abandoned, it keeps the system's words, which the
/// abandoning may change.
Cause because(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);

/// As fail_with_message, with `cause`, unless empty, printed to standard error after the
/// message, as one line beginning "kelvor: ". After a message that ends without a line
/// feed it begins with one, so that on a terminal it stands on a line of its own.
[[noreturn]] void fail_because(const Cause& cause, const char* format, ...)
    KELVOR_PRINTF_FORMAT(2, 3);
