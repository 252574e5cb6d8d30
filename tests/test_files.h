// Files for tests: a temporary folder removed with everything in it at the end of its
// scope, and whole-file reads and writes of exact bytes. Names are UTF-8 on Windows, as
// inside the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string file(std::string_view name) const;

 private:
  std::string path_;
};

/// Creates or replaces `path` with exactly `bytes`.
void write_file(const std::string& path, std::string_view bytes);

/// The exact bytes of `path`; empty when it cannot be read.
std::string read_file(const std::string& path);

bool file_exists(const std::string& path);

/// The real 3ds animation (frames 0 to 30) that the environment variable
/// KELVOR_SAMPLE_ANIMATION names, or empty when it names none that exists.
std::string sample_animation();

/// Files laid out for a test, name and bytes; a name ending in '/' is a folder.
using Files = std::vector<std::pair<std::string, std::string>>;

/// Files a test expects afterwards, name and bytes, or ABSENT for one that must not exist.
using ExpectedFiles = std::vector<std::pair<std::string, std::optional<std::string>>>;
constexpr std::nullopt_t ABSENT = std::nullopt;

/// Creates `files` inside `dir`, with the folders they need.
void write_files(const TempDir& dir, const Files& files);

/// Checks, as test expectations, that the files inside `dir` are as `expected` says.
void expect_files(const TempDir& dir, const ExpectedFiles& expected);
