/*
 * Asks stat, which follows links, for a path's file kind or whether two paths are one file.
 */
#include "common/file_system.h"

#include <sys/stat.h>

FileKind file_kind(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return FileKind::missing;
  if (S_ISREG(status.st_mode)) return FileKind::regular;
  if (S_ISDIR(status.st_mode)) return FileKind::folder;
  if (S_ISFIFO(status.st_mode)) return FileKind::pipe;
  if (S_ISSOCK(status.st_mode)) return FileKind::socket;
  return FileKind::other;
}

bool same_file(const char* a, const char* b) {
  struct stat first, second;
  // A matching device and inode pair means one file, whatever link reached it.
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}
