// Tables of whole runs: each case lays out files in a fresh folder, runs the program there
// and says everything the run must leave behind.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "test_files.h"

/// One run of the program and what it must leave.
struct Case {
  const char* what;
  Files files;  // laid out before the run; a name ending in '/' is a folder
  std::vector<std::string> args;
  int status;
  std::string output;  // standard output after the banner, with LF line ends
  // Every file the run may create or change, with its bytes, or ABSENT. A file of `files`
  // not listed here must keep its bytes, and no other file may appear.
  ExpectedFiles expected;
  std::function<void(const TempDir&)> prepare = {};  // links, pipes: what files cannot say
  // Standard error, with LF line ends: the text, or nothing; not looked at when not given.
  std::optional<std::string> errors = std::nullopt;
  // After the checks above, before the folder is removed: checks what files cannot say
  // (links, modes, attributes), and undoes what `prepare` did that would keep the folder
  // from being removed (a read-only file, a file held open).
  std::function<void(const TempDir&)> after = {};
};

/// Runs each of `cases` in a fresh folder and checks, as test expectations, all that it
/// says. A case that cannot mean on this host what it says (see reason_not_run) is not run,
/// and the reason is shown.
void check_cases(std::span<const Case> cases);

/// check_cases for one case.
void check_case(const Case& c);
