// The program runner for the DOS build: the runs go into one DOSBox session (starting one
// takes most of a second), each in its own folder, C:\Cnnn, with the tests' runner inside
// DOS, RUNCASE.COM, which captures standard output, standard error and the exit status in
// files (DOS's shell redirects neither of the last two). Names come back from DOS in upper
// case; the folders are given back with every name in lower case, and the tables compare
// names in lower case (host_name).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

/// Seconds DOSBox is given to start and end, and for each run.
constexpr int SESSION_SECONDS = 20;
constexpr int RUN_SECONDS = 5;

/// Characters a DOS file name may hold besides letters and digits.
constexpr std::string_view DOS_NAME_SIGNS = "!#$%&'()-@^_`{}~";

bool is_dos_name_part(std::string_view part) {
  const std::size_t dot = part.find('.');
  const std::string_view stem = part.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : part.substr(dot + 1);
  if (part == "." || part == "..") return true;
  if (stem.empty() || stem.size() > 8 || extension.size() > 3 ||
      extension.find('.') != std::string_view::npos)
    return false;
  return std::all_of(part.begin(), part.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' ||
           DOS_NAME_SIGNS.find(c) != std::string_view::npos;
  });
}

/// Lower-cases every name under `folder`, deepest first.
void lower_names(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.rbegin(), paths.rend());
  for (const fs::path& path : paths) {
    const std::string lower = host_name(path.filename().string());
    if (lower != path.filename().string()) fs::rename(path, path.parent_path() / lower);
  }
}

std::string dos_text(std::string text) {
  std::string dos;
  for (const char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  return dos;
}

}  // namespace

const char* reason_not_run(const std::vector<std::string>& names,
                           const std::vector<std::string>& args, bool needs_host_files) {
  if (needs_host_files) return "needs what only the host's files have (links, pipes, permissions)";
  for (const std::string& name : names) {
    std::string_view rest = name;
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    for (std::size_t slash; !rest.empty();
         rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1)) {
      slash = rest.find('/');
      if (!is_dos_name_part(rest.substr(0, slash)))
        return "names a file DOS cannot hold (a long name, a space, or a '\\' or ':' in a name)";
    }
  }
  std::size_t tail = std::string_view(" \\O\\C000 \\KELVOR.COM").size();
  for (const std::string& arg : args) {
    const bool plain = std::all_of(arg.begin(), arg.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte > ' ' && byte < 0x7F &&
             std::string_view("%<>|").find(c) == std::string_view::npos;
    });
    // A double quote goes through as typed: the DOS rows use it to group (their arguments
    // are the words of a DOS command line); the other rows that have one have spaces too.
    if (!plain || arg.empty()) return "an argument DOS's command line cannot carry as it is";
    tail += 1 + arg.size();
  }
  if (tail > 126) return "a command line longer than DOS's 126 characters";
  return nullptr;
}

std::string host_name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::vector<Outcome> run_kelvor_all(const std::vector<ProgramRun>& runs) {
  const TempDir session;
  const fs::path top = session.path();
  fs::copy_file(KELVOR_PROGRAM, top / "KELVOR.COM");
  fs::copy_file(KELVOR_RUNCASE, top / "RUNCASE.COM");
  fs::create_directory(top / "O");
  // Each folder once, as C000, C001, ...: several runs may share one.
  std::vector<std::string> folders;
  const auto folder_of = [&](const std::string& dir) {
    const auto found = std::find(folders.begin(), folders.end(), dir);
    return "C" + std::to_string(1000 + (found - folders.begin())).substr(1);
  };
  std::string batch = "@echo off\r\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (std::find(folders.begin(), folders.end(), runs[i].dir) == folders.end()) {
      fs::rename(runs[i].dir, top / folder_of(runs[i].dir));  // both in the temporary folder
      folders.push_back(runs[i].dir);
    }
    const std::string name = "R" + std::to_string(1000 + i).substr(1);
    batch += "CD \\" + folder_of(runs[i].dir) + "\r\n\\RUNCASE ";
    if (runs[i].break_at_write > 0) batch += "/C" + std::to_string(runs[i].break_at_write) + " ";
    batch += "\\O\\" + name + " \\KELVOR.COM";
    for (const std::string& arg : runs[i].args) batch += " " + arg;
    batch += "\r\n";
    if (!runs[i].then.empty()) batch += runs[i].then + "\r\n";
  }
  write_file((top / "RUN.BAT").string(), batch + "CD \\\r\nexit\r\n");

  setenv("SDL_VIDEODRIVER", "dummy", 1);  // no window and no text-mode drawing
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound, and no sound server's folder in /tmp
  write_file((top / "dosbox.conf").string(), "[mixer]\nnosound=true\n[cpu]\ncycles=max\n");
  const std::string seconds =
      std::to_string(SESSION_SECONDS + RUN_SECONDS * static_cast<int>(runs.size()));
  std::string mounts = " -c 'mount c \"" + top.string() + "\"'";
  for (const ProgramRun& run : runs)
    if (!run.drive_d.empty()) mounts = " -c 'mount d \"" + run.drive_d + "\"'" + mounts;
  const std::string command =
      "cd '" + top.string() + "' && HOME='" + top.string() + "' " KELVOR_TIMEOUT " " + seconds +
      " " KELVOR_DOSBOX " -conf dosbox.conf" + mounts + " -c c: -c RUN.BAT >dosbox.log 2>&1";
  const int session_status = std::system(command.c_str());
  EXPECT_EQ(session_status, 0) << "DOSBox did not end in time: "
                               << read_file((top / "dosbox.log").string());

  std::vector<Outcome> outcomes;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string name = "R" + std::to_string(1000 + i).substr(1);
    const std::string capture = (top / "O" / name).string();
    const std::string status = read_file(capture + ".RC");
    EXPECT_FALSE(status.empty()) << "no status for the run in " << name;
    outcomes.push_back({status.empty() ? -1 : std::stoi(status), read_file(capture + ".OUT"),
                        read_file(capture + ".ERR")});
  }
  for (const std::string& dir : folders) {
    lower_names(top / folder_of(dir));
    fs::rename(top / folder_of(dir), dir);
  }
  return outcomes;
}

Outcome run_kelvor(const std::string& dir, const std::vector<std::string>& args) {
  return run_kelvor_all({{dir, args}}).front();
}

void send_output_to_errors() {}

std::string host_line_ends(std::string_view text) { return dos_text(std::string(text)); }
