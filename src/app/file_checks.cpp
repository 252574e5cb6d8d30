#include "app/file_checks.h"

#include <cstdio>

#include "common/host.h"
#include "common/messages.h"

namespace {

/// Why the template cannot be read again for every frame, or null when it can: only a
/// regular file gives the same text each time. A pipe gives its text once and then blocks
/// until someone writes again; a device may never end (/dev/zero) or wait forever (a
/// serial port).
const char* unreadable_kind(const char* path) {
  switch (file_kind(path)) {
    case FileKind::folder: return "a folder";
    case FileKind::device: return "a device";
    case FileKind::pipe: return "a pipe";
    case FileKind::socket: return "a socket";
    case FileKind::missing:  // left to the open that follows, which says so
    case FileKind::regular: return nullptr;
  }
  return nullptr;
}

/// True when `path` opens for reading.
bool opens(const char* path) {
  std::FILE* file = open_file(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

void check_files_before_writing(const RunSettings& settings) {
  if (const char* kind = unreadable_kind(settings.template_path))
    fail_with_message("\nUnable to read template file '%s' (%s)\n", settings.template_path, kind);
  if (!opens(settings.template_path))
    fail_with_message("Unable to open template file '%s'\n", settings.template_path);
  if (same_file(settings.output_path, settings.template_path))
    fail_with_message("\nOutput file '%s' is the template file '%s'\n", settings.output_path,
                      settings.template_path);
  if (same_file(settings.output_path, settings.animation_path))
    fail_with_message("\nOutput file '%s' is the animation file '%s'\n", settings.output_path,
                      settings.animation_path);
}
