#include "run_program.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

Outcome run_kelvor(const std::string& dir, const std::vector<std::string>& args) {
  return run_program(KELVOR_PROGRAM, dir, args);
}

void send_output_to_errors() {
  std::fflush(stdout);
#ifdef _WIN32
  _dup2(_fileno(stderr), _fileno(stdout));
#else
  dup2(fileno(stderr), fileno(stdout));
#endif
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
