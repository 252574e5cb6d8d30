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

/// One run of the program under test: its folder and its arguments. For the DOS build only:
/// a command that DOS's shell runs right after it in the same folder and session, a host
/// folder that the session mounts as drive D:, and the write to a file (1 for the first)
/// at which Ctrl-C is pressed, if any.
struct ProgramRun {
  std::string dir;
  std::vector<std::string> args;
  std::string then = {};
  std::string drive_d = {};
  int break_at_write = 0;
};

/// Runs the program under test once for each of `runs`, in order, and gives what each
/// left. The DOS build's runs all go into one session of the emulator.
std::vector<Outcome> run_kelvor_all(const std::vector<ProgramRun>& runs);

/// Why a run with files `names` (relative paths, a folder's ending in '/') and `args`
/// cannot mean here what it means on the host it was written for, or null when it can.
/// `needs_host_files`: the run prepares or checks what files cannot say (links, pipes,
/// permissions). Null on every host but DOS, whose names are short and whose command line
/// is short too.
const char* reason_not_run(const std::vector<std::string>& names,
                           const std::vector<std::string>& args, bool needs_host_files);

/// `name` as a run gives it back on this host: unchanged, or for the DOS build in lower
/// case, as the runner gives back the upper-case names that DOS writes.
std::string host_name(std::string_view name);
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
