// Stands in for src/common/messages.cpp in the fuzz targets: prints as the program does,
// but a failure throws RunEnded instead of ending the process.
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "common/messages.h"
#include "run_ended.h"

void print_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

void fail_with_message(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, std::size(message), format, args);
  va_end(args);
  std::fputs(message, stdout);
  std::fflush(stdout);
  throw RunEnded{message};
}

Cause because(const char* format, ...) {
  Cause cause;
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(cause.text, std::size(cause.text), format, args) < 0) cause.text[0] = '\0';
  va_end(args);
  return cause;
}

// The cause goes to standard output too, before the message, which the targets silence: on
// standard error it would bury the fuzzer's own report.
void fail_because(const Cause& cause, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, std::size(message), format, args);
  va_end(args);
  if (cause.text[0] != '\0') std::printf("kelvor: %s\n", cause.text);
  fail_with_message("%s", message);
}
