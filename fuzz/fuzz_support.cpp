/*
 * Backs the fuzz targets' shared helpers. Each scratch path is named per process, placed in
 * /dev/shm when it exists or else in the temporary folder, and kept in a static list that a
 * handler deletes at normal exit. Scratch files are written and read whole. Any failure goes to
 * finding, which prints to standard error and aborts.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::string>& scratch_files() {
  // A function-local static exists before the first scratch_path call, whatever the order of
  // static initialization.
  static std::vector<std::string> files;
  return files;
}

void remove_scratch_files() {
  for (const auto& path : scratch_files()) std::remove(path.c_str());
}

}  // namespace

void silence_standard_output() {
  // The static runs freopen on the first call only; later calls just recheck its result.
  static const bool done = std::freopen("/dev/null", "w", stdout) != nullptr;
  if (!done) finding("cannot send standard output to /dev/null");
}

std::string scratch_path(const char* name) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", error)
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
  std::string path = (folder / ("kelvor-fuzz-" + std::to_string(getpid()) + "-" + name)).string();
  // An empty list means this is the first name, so the exit handler is registered exactly once.
  if (scratch_files().empty()) std::atexit(remove_scratch_files);
  scratch_files().push_back(path);
  return path;
}

void write_scratch_file(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) finding("cannot create a scratch file");
  const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) finding("cannot write a scratch file");
}

std::string read_scratch_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) finding("cannot open a scratch file");
  std::string bytes;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
  std::fclose(file);
  return bytes;
}

int lowest_free_descriptor() {
  // POSIX open returns the lowest free descriptor, which closing it frees again.
  const int fd = open("/dev/null", O_RDONLY);
  if (fd < 0) finding("no file descriptor left");
  close(fd);
  return fd;
}

void finding(const char* what) {
  std::fprintf(stderr, "\nFINDING: %s\n", what);
  std::abort();
}
