/*
 * Runs the program under test as one separate process per run, in order, and adapts names, streams
 * and line ends to this host.
 */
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

std::vector<Outcome> run_kelvor_all(const std::vector<ProgramRun>& runs) {
  std::vector<Outcome> outcomes;
  for (const ProgramRun& run : runs) outcomes.push_back(run_kelvor(run.dir, run.args));
  return outcomes;
}

const char* reason_not_run(const std::vector<std::string>&, const std::vector<std::string>&, bool) {
  return nullptr;
}

std::string host_name(std::string_view name) { return std::string(name); }

void send_output_to_errors() {
  // Flushing first makes bytes still buffered for the old standard output go there before the
  // redirect.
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
    // Each LF gets a CR before it, so "a\nb" becomes "a\r\nb".
    if (c == '\n') host += '\r';
    host += c;
  }
  return host;
#else
  return std::string(text);
#endif
}
