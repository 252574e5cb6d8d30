// Stands in for src/common/failure.cpp in the fuzz targets: prints as the program does,
// then throws RunEnded instead of ending the process.
#include <cstdio>

#include "common/failure.h"
#include "run_ended.h"

void fail_with_message(const char* message, int status) {
  std::printf("\n%s\n", message);
  std::fflush(stdout);
  throw RunEnded{status, message};
}

void end_process(int status) {
  std::fflush(stdout);
  throw RunEnded{status, ""};
}
