#include "common/messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/host.h"
#include "common/run_settings.h"

namespace {

/// Room for the longest message: the usage text, or two file names and a line of text.
constexpr std::size_t MESSAGE_SIZE = 2 * NAME_BUFFER_SIZE + 512;

/// Whether what standard output was given last ends with a line feed.
bool output_ends_line = true;

void print_formatted(std::FILE* stream, const char* format, va_list args)
    KELVOR_PRINTF_FORMAT(2, 0);

void print_formatted(std::FILE* stream, const char* format, va_list args) {
  char text[MESSAGE_SIZE];
  const int filled = std::vsnprintf(text, sizeof text, format, args);
  if (filled <= 0) return;
  const std::size_t size = std::min(static_cast<std::size_t>(filled), sizeof text - 1);
  write_standard_stream(stream, text, size);
  if (stream == stdout) output_ends_line = text[size - 1] == '\n';
}

/// Prints `cause` to standard error as one line beginning "kelvor: ", after a line feed when
/// standard output's last line is not ended.
void print_cause(const char* cause) {
  constexpr std::string_view BEGINNING = "\nkelvor: ";
  const std::string_view beginning = output_ends_line ? BEGINNING.substr(1) : BEGINNING;
  std::fflush(stdout);  // the message, then its cause
  write_standard_stream(stderr, beginning.data(), beginning.size());
  write_standard_stream(stderr, cause, std::strlen(cause));
  write_standard_stream(stderr, "\n", 1);
}

}  // namespace

void print_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(stdout, format, args);
  va_end(args);
}

void fail_with_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(stdout, format, args);
  va_end(args);
  std::exit(1);
}

Cause because(const char* format, ...) {
  Cause cause;
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(cause.text, sizeof cause.text, format, args) < 0) cause.text[0] = '\0';
  va_end(args);
  return cause;
}

void fail_because(const Cause& cause, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(stdout, format, args);
  va_end(args);
  if (cause.text[0] != '\0') print_cause(cause.text);
  fail_with_message("%s", "");  // all is said: this only ends the process
}
