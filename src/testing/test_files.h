// Files for tests: a temporary folder removed with everything in it at the end of its
// scope, and whole-file reads and writes of exact bytes.
#pragma once

#include <string>
#include <string_view>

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
