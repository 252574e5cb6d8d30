// Runs a built program as a separate process and captures what it leaves behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// What every run prints first.
constexpr std::string_view BANNER = "\n\nVELKARO Animation Utility\n\n";

struct Outcome {
  int status;          // exit status, or -1 when the program did not exit normally
  std::string output;  // the exact bytes written to standard output
  std::string errors;  // the exact bytes written to standard error
};

/// Runs `program` (a path) with `args` in the folder `dir`, with no standard input. On
/// Windows `args` are UTF-8 and reach the program as UTF-16, where one sequence that is not
/// UTF-8 has a meaning of its own: the three bytes a surrogate would take, ED A0 80 to
/// ED BF BF, give that surrogate alone, so that a test can pass an argument that is not
/// valid Unicode ("x\xED\xA0\x80" is x and U+D800 without its pair).
Outcome run_program(const std::string& program, const std::string& dir,
                    const std::vector<std::string>& args);

/// Runs the program under test with `args` in the folder `dir`.
Outcome run_kelvor(const std::string& dir, const std::vector<std::string>& args);

#ifndef _WIN32
/// Starts the program under test with `args` in the folder `dir`, its standard streams on
/// /dev/null, and returns its process id at once, for the caller to signal and wait for.
int start_kelvor(const std::string& dir, const std::vector<std::string>& args);
#endif

/// For the statement of a death test, which ends the process: what it prints on standard
/// output goes to standard error from here on, where the death test reads it (as text: with
/// LF line ends on every host). A capture of standard output would leave its file behind,
/// as the process ends before it is read.
void send_output_to_errors();

/// `text` as the host writes it to standard output: unchanged, or on Windows (text mode)
/// with every LF as CR LF.
std::string host_line_ends(std::string_view text);
