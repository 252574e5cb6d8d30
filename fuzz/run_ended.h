// The fuzz targets link the program's code with their own messages.cpp, in which ending
// the process becomes this exception, so that a harness sees every failure as a result.
#pragma once

#include <string>

struct RunEnded {
  std::string message;  // what fail_with_message printed
};
