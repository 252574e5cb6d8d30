/*
 * Prints the message and exits, ending the process with the given status.
 */
#include "common/failure.h"

#include <cstdio>
#include <cstdlib>

void fail_with_message(const char* message, int status) {
  std::printf("\n%s\n", message);
  end_process(status);
}

void end_process(int status) { std::exit(status); }
