// The fuzz targets link the program's code with their own failure.cpp, in which ending the
// process becomes this exception, so that a harness sees every failure as a result.
#pragma once

#include <string>

struct RunEnded {
  int status;
  std::string message;  // what fail_with_message was given; empty for end_process
};
