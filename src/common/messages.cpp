#include "common/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void print_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

void fail_with_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::exit(1);
}
