#include "common/messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/host.h"
#include "common/run_settings.h"

namespace {

/// Room for the longest message: the usage text, or two file names and a line of text.
constexpr std::size_t MESSAGE_SIZE = 2 * NAME_BUFFER_SIZE + 512;

/// The cause of the failure to come, or empty.
char failure_cause[MESSAGE_SIZE];

/// Whether what standard output was given last ends with a line feed.
bool output_ends_line = true;

/// `format` filled in, in `text`, cut to its size; returns the length.
std::size_t format_text(char (&text)[MESSAGE_SIZE], const char* format, va_list args)
    KELVOR_PRINTF_FORMAT(2, 0);

std::size_t format_text(char (&text)[MESSAGE_SIZE], const char* format, va_list args) {
  const int size = std::vsnprintf(text, sizeof text, format, args);
  return size > 0 ? std::min(static_cast<std::size_t>(size), sizeof text - 1) : 0;
}

void print_formatted(std::FILE* stream, const char* format, va_list args)
    KELVOR_PRINTF_FORMAT(2, 0);

void print_formatted(std::FILE* stream, const char* format, va_list args) {
  char text[MESSAGE_SIZE];
  const std::size_t size = format_text(text, format, args);
  if (size == 0) return;
  write_standard_stream(stream, text, size);
  if (stream == stdout) output_ends_line = text[size - 1] == '\n';
}

void print_to(std::FILE* stream, const char* format, ...) KELVOR_PRINTF_FORMAT(2, 3);

void print_to(std::FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(stream, format, args);
  va_end(args);
}

}  // namespace

void print_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(stdout, format, args);
  va_end(args);
}

void explain_failure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  format_text(failure_cause, format, args);
  va_end(args);
}

void fail_with_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(stdout, format, args);
  va_end(args);
  if (failure_cause[0] != '\0') {
    std::fflush(stdout);  // the message, then its cause
    print_to(stderr, "%skelvor: %s\n", output_ends_line ? "" : "\n", failure_cause);
  }
  std::exit(1);
}
