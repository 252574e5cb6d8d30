// What the program says: every message goes to standard output through print_message and
// fail_with_message, and every failure ends the process, with status 1, in the second.
// What the program knows of a failure's cause, which standard output's texts do not say,
// goes to standard error through explain_failure.
#pragma once

#if defined(__GNUC__)
#define KELVOR_PRINTF_FORMAT(text, first) __attribute__((format(printf, text, first)))
#else
#define KELVOR_PRINTF_FORMAT(text, first)
#endif

/// Prints `format`, filled in as printf does, to standard output.
void print_message(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);

/// Keeps `format`, filled in as printf does, as the cause of the failure that the next
/// fail_with_message reports: it is printed to standard error after that message, as one
/// line beginning "kelvor: ". After a message that ends without a line feed it begins with
/// one, so that on a terminal it stands on a line of its own.
void explain_failure(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);

/// Prints `format`, filled in as printf does, to standard output, then the cause of the
/// failure, if one was given, and ends the process with status 1. Nothing else is done
/// on the way out: a caller that has the batch file open abandons it first
/// (abandon_text_writer), so that the file it was to replace keeps its bytes.
[[noreturn]] void fail_with_message(const char* format, ...) KELVOR_PRINTF_FORMAT(1, 2);
