#include "common/messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/host.h"
#include "common/run_settings.h"

namespace {

/// Room for the longest message: two file names and a few lines of text.
constexpr std::size_t MESSAGE_SIZE = 4 * NAME_BUFFER_SIZE;

KELVOR_VPRINTF_FORMAT void print_formatted(const char* format, va_list args) {
  char text[MESSAGE_SIZE];
  const int size = std::vsnprintf(text, sizeof text, format, args);
  if (size > 0) write_standard_output(text, std::min(static_cast<std::size_t>(size), sizeof text - 1));
}

}  // namespace

void print_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(format, args);
  va_end(args);
}

void fail_with_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_formatted(format, args);
  va_end(args);
  std::exit(1);
}
