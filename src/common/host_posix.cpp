#include "common/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "common/utf8.h"

namespace {

FileKind kind_of(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return FileKind::regular;
  if (S_ISDIR(status.st_mode)) return FileKind::folder;
  if (S_ISFIFO(status.st_mode)) return FileKind::pipe;
  if (S_ISSOCK(status.st_mode)) return FileKind::socket;
  return FileKind::device;  // a character or block device, the kinds left
}

FileKind kind_of(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 ? kind_of(status) : FileKind::missing;
}

/// Closes `descriptor` and gives null, keeping errno: for the failure that made it useless.
std::FILE* close_keeping_error(int descriptor) {
  const int error = errno;
  close(descriptor);
  errno = error;
  return nullptr;
}

/// Copies `text` into `buffer`, terminated. False when it does not fit.
template <std::size_t size>
bool copy_path(char (&buffer)[size], std::string_view text) {
  if (text.size() >= size) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  return true;
}

/// Follows `path` through the symbolic links its last part names into `target`, the name
/// of the file itself, which need not exist. False when the links loop or the name does
/// not fit.
bool follow_links(const char* path, char (&target)[OUTPUT_PATH_SIZE]) {
  if (!copy_path(target, path)) return false;
  constexpr int MOST_LINKS = 40;  // as the kernel follows
  for (int links = 0; links < MOST_LINKS; ++links) {
    struct stat status;
    if (lstat(target, &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    char link[OUTPUT_PATH_SIZE];
    const ssize_t size = readlink(target, link, sizeof link);
    if (size < 0) return true;
    if (static_cast<std::size_t>(size) >= sizeof link) return false;
    const std::string_view to(link, static_cast<std::size_t>(size));
    // A relative link names a file in the folder of the link.
    const char* const slash = std::strrchr(target, '/');
    const std::size_t folder =
        to.front() == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash + 1 - target);
    if (folder + to.size() >= sizeof target) return false;
    to.copy(target + folder, to.size());
    target[folder + to.size()] = '\0';
  }
  return false;
}

/// Creates a new file for `output.target` beside it, with `mode` less the umask, and names
/// it in `output.temporary`. -1 when no such file can be made (errno says why).
int create_beside(OutputFile& output, mode_t mode) {
  constexpr int MOST_TRIES = 100;
  for (int n = 1; n <= MOST_TRIES; ++n) {
    const int size =
        std::snprintf(output.temporary, sizeof output.temporary, "%s.kelvor-%ld-%d.tmp",
                      output.target, static_cast<long>(getpid()), n);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof output.temporary) {
      errno = ENAMETOOLONG;
      break;
    }
    const int descriptor =
        open(output.temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EEXIST) {
      if (descriptor < 0) output.temporary[0] = '\0';
      return descriptor;
    }
  }
  output.temporary[0] = '\0';
  return -1;
}

/// Gives the file open at `descriptor` the owner and permissions in `status`, as far as
/// this process may: only root gives a file away, and a user's own file stays the user's.
/// The owner first, as a change of owner clears the set-user-ID bit.
void keep_owner_and_mode(int descriptor, const struct stat& status) {
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0) errno = 0;
  fchmod(descriptor, status.st_mode & 07777);
}

bool write_in_place(OutputFile& output, const char* path) {
  output.temporary[0] = '\0';
  output.file = std::fopen(path, "wb");
  return output.file != nullptr;
}

}  // namespace

void use_host_arguments(int&, char**&) {}

std::size_t count_name_characters(std::string_view name) { return name.size(); }

std::FILE* open_file(const char* path, const char* mode) { return std::fopen(path, mode); }

int last_system_error() { return errno != 0 ? errno : EIO; }

const char* system_error_text(int code) { return std::strerror(code); }

FileKind file_kind(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? kind_of(status) : FileKind::missing;
}

std::FILE* open_for_reading(const char* path, Accept accept, FileKind& kind) {
  // A pipe is read from its first writer on, so it is waited for; anything else is opened
  // without waiting, to see what it is: a serial port would wait here for its line.
  const bool wait = accept == Accept::any_file && file_kind(path) == FileKind::pipe;
  const int descriptor = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
  kind = descriptor >= 0 ? kind_of(descriptor) : FileKind::missing;
  if (descriptor < 0) return nullptr;
  if (accept == Accept::regular_file && kind != FileKind::regular)
    return close_keeping_error(descriptor);
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    kind = FileKind::missing;
    return close_keeping_error(descriptor);
  }
  return file;
}

std::uintmax_t file_size(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
}

bool same_file(const char* a, const char* b) {
  struct stat first, second;
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool open_output_file(OutputFile& output, const char* path) {
  std::signal(SIGXFSZ, SIG_IGN);  // past the file-size limit a write fails with EFBIG
  output.file = nullptr;
  output.temporary[0] = '\0';
  if (!follow_links(path, output.target)) return write_in_place(output, path);
  struct stat status;
  output.replaces = stat(output.target, &status) == 0;
  if (output.replaces && !S_ISREG(status.st_mode)) return write_in_place(output, path);
  // A file the user may not write stays as it is, though a new one could take its place.
  if (output.replaces && faccessat(AT_FDCWD, output.target, W_OK, AT_EACCESS) != 0) return false;

  const int descriptor = create_beside(output, output.replaces ? 0600 : 0666);
  if (descriptor < 0)
    return errno == EACCES || errno == EPERM || errno == ENAMETOOLONG ? write_in_place(output, path)
                                                                      : false;
  if (output.replaces) keep_owner_and_mode(descriptor, status);
  output.file = fdopen(descriptor, "wb");
  if (output.file == nullptr) {
    close_keeping_error(descriptor);
    abandon_output_file(output);
    return false;
  }
  return true;
}

bool write_output_file(OutputFile& output, const char* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, output.file) == size;
}

bool finish_output_file(OutputFile& output) {
  const bool closed = std::fclose(output.file) == 0;
  output.file = nullptr;
  if (output.temporary[0] == '\0') return closed;
  if (closed && std::rename(output.temporary, output.target) == 0) return true;
  const int error = errno;
  std::remove(output.temporary);
  errno = error;
  return false;
}

void abandon_output_file(OutputFile& output) {
  const int error = errno;
  if (output.file != nullptr) std::fclose(output.file);
  output.file = nullptr;
  if (output.temporary[0] != '\0') std::remove(output.temporary);
  errno = error;
}

const char* manual_location() { return "man kelvor"; }

void write_standard_stream(std::FILE* stream, const char* text, std::size_t size) {
  std::fwrite(text, 1, size, stream);
}

std::uint32_t to_batch_code_page(char (&)[NAME_BUFFER_SIZE]) { return 0; }

unsigned batch_code_page() { return 0; }

std::size_t batch_character_size(std::string_view name, std::size_t at) {
  return text_character_size(name, at);  // the batch file gets the name's bytes
}

bool find_other_letter_case(const char* path, const char* after, char (&found)[NAME_BUFFER_SIZE]) {
  const char* const slash = std::strrchr(path, '/');
  const char* const name = slash != nullptr ? slash + 1 : path;
  char other[NAME_BUFFER_SIZE];  // the folder, then a name of the same length as `name`
  const auto folder_size = static_cast<std::size_t>(name - path);
  if (!copy_path(other, path)) return false;
  other[folder_size] = '\0';
  const int error = errno;  // looking leaves the reason for the failure before as it was
  DIR* const folder = opendir(folder_size > 0 ? other : ".");
  bool any = false;
  for (const dirent* entry; folder != nullptr && (entry = readdir(folder)) != nullptr;) {
    // In the C locale, which the program never leaves, only 'A' to 'Z' have another case.
    if (strcasecmp(entry->d_name, name) != 0 || std::strcmp(entry->d_name, name) == 0) continue;
    std::memcpy(other + folder_size, entry->d_name, std::strlen(name) + 1);  // as long as `name`
    if (std::strcmp(other, after) > 0 && (!any || std::strcmp(other, found) < 0)) {
      std::memcpy(found, other, sizeof found);
      any = true;
    }
  }
  if (folder != nullptr) closedir(folder);
  errno = error;
  return any;
}
