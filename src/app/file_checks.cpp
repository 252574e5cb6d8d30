#include "app/file_checks.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/failure.h"

namespace fs = std::filesystem;

namespace {

/// True when both names exist and are the same file.
bool same_file(const char* a, const char* b) {
  std::error_code error;  // a name that does not exist is not the same file as any other
  return fs::equivalent(a, b, error) && !error;
}

/// Why the template cannot be read once per frame, or null when it can.
const char* unreadable_kind(const char* path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) return "a folder";
  // A pipe gives its text once and then blocks the next open until someone writes again.
  if (fs::is_fifo(status)) return "a pipe";
  if (fs::is_socket(status)) return "a socket";
  return nullptr;
}

[[noreturn]] void fail_with_names(const char* format, const char* first, const char* second) {
  char message[64 + 2 * NAME_BUFFER_SIZE];
  std::snprintf(message, sizeof message, format, first, second);
  fail_with_message(message, 1);
}

}  // namespace

void check_files_before_writing(const RunSettings& settings) {
  if (const char* kind = unreadable_kind(settings.template_path))
    fail_with_names("Unable to read template file '%s' (%s)", settings.template_path, kind);
  if (same_file(settings.output_path, settings.template_path))
    fail_with_names("Output file '%s' is the template file '%s'", settings.output_path, settings.template_path);
  if (same_file(settings.output_path, settings.animation_path))
    fail_with_names("Output file '%s' is the animation file '%s'", settings.output_path, settings.animation_path);
}
