// Runs the built program as a separate process and captures what it leaves behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// What every run prints first.
constexpr std::string_view BANNER = "\n\nVELKARO Animation Utility\n\n";

struct Outcome {
  int status;          // exit status, or -1 when the program did not exit normally
  std::string output;  // the exact bytes written to standard output
};

/// Runs the program with `args` in the folder `dir`.
Outcome run_kelvor(const std::string& dir, const std::vector<std::string>& args);
