#include "run_program.h"

Outcome run_kelvor(const std::string& dir, const std::vector<std::string>& args) {
  return run_program(KELVOR_PROGRAM, dir, args);
}

std::string host_line_ends(std::string_view text) {
#ifdef _WIN32
  std::string host;
  for (const char c : text) {
    if (c == '\n') host += '\r';
    host += c;
  }
  return host;
#else
  return std::string(text);
#endif
}
