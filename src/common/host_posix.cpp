#include "common/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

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

/// Names tried for a new file beside the one to be replaced.
constexpr int MOST_NEW_FILE_NAMES = 100;

bool is_same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// True when `link` is a symbolic link of /proc, such as /proc/self/fd/1: its text may
/// name no file ("pipe:[4242]", "/tmp/v.txt (deleted)") or a file that the kernel does not
/// reach by that name, for it follows the link to the open file itself.
bool is_process_link(const struct stat& link) {
  struct stat proc;
  return stat("/proc/self", &proc) == 0 && proc.st_dev == link.st_dev;
}

/// Follows `path` through the symbolic links its last part names into `target`, the name
/// of the file itself, which need not exist. A relative link is put after the folder part
/// of the name it was found by, which the kernel then follows as it followed the link's.
/// False when the links loop, the name does not fit, or a link of /proc gives no name.
bool follow_links(const char* path, char (&target)[OUTPUT_PATH_SIZE]) {
  if (!copy_path(target, path)) return false;
  constexpr int MOST_LINKS = 40;  // as the kernel follows
  for (int links = 0; links < MOST_LINKS; ++links) {
    struct stat status;
    if (lstat(target, &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    if (is_process_link(status)) return false;
    char link[OUTPUT_PATH_SIZE];
    const ssize_t size = readlink(target, link, sizeof link);
    if (size < 0) return true;
    if (static_cast<std::size_t>(size) >= sizeof link) return false;
    const std::string_view to(link, static_cast<std::size_t>(size));
    const char* const slash = std::strrchr(target, '/');
    const std::size_t folder =
        to.front() == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash + 1 - target);
    if (folder + to.size() >= sizeof target) return false;
    to.copy(target + folder, to.size());
    target[folder + to.size()] = '\0';
  }
  return false;
}

/// True when `target` names the file `status` tells of, or, for no file (`status` null),
/// names none: a link of /proc to a removed file reads as a name that is not the file's.
bool names_the_file(const char* target, const struct stat* status) {
  struct stat found;
  if (stat(target, &found) != 0) return status == nullptr;
  return status != nullptr && is_same_file(found, *status);
}

/// True when the file `path` names may be written, as an open for writing finds, which
/// also refuses a file that may only be added to. Opening never waits, nor changes it.
bool may_write(const char* path) {
  const int descriptor = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  close(descriptor);
  return true;
}

/// True when the file is to be written in place, as no new file could be made beside it
/// for `error`: no right to make one or a name too long, where the file itself may yet be
/// written, or, beside a file that `replaces` names, no room for another.
bool write_in_place_instead(int error, bool replaces) {
  if (error == EACCES || error == EPERM || error == ENAMETOOLONG) return true;
  return replaces && (error == ENOSPC || error == EDQUOT);
}

// A signal that ends the run (an interrupt, a termination, a hang-up) removes the new file
// first, while it is not in place yet; then the signal is raised again for the handler it
// had before, the system's by default, so the run ends as the signal would have ended it.
// The handler makes only async-signal-safe calls: unlink, sigaction and raise.

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction actions_before[std::size(ENDING_SIGNALS)];
char removed_on_signal[OUTPUT_PATH_SIZE];
volatile std::sig_atomic_t remove_on_signal = 0;

void remove_new_file_and_end(int signal) {
  if (remove_on_signal != 0) unlink(removed_on_signal);
  for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
    if (ENDING_SIGNALS[i] == signal) sigaction(signal, &actions_before[i], nullptr);
  raise(signal);  // held until this handler returns, then taken by the handler before
}

/// Holds back the signals that end the run, so that what follows is not cut short; returns
/// the signals held before, for let_ending_signals_through.
sigset_t hold_ending_signals() {
  sigset_t ending;
  sigset_t before;
  sigemptyset(&ending);
  for (const int signal : ENDING_SIGNALS) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &before);
  return before;
}

/// Lets through the signals held since hold_ending_signals: one that came meanwhile ends
/// the run now.
void let_ending_signals_through(const sigset_t& before) {
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

/// Catches the signals that end the run, once; those ignored stay ignored (nohup).
void catch_ending_signals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action {};
  action.sa_handler = remove_new_file_and_end;
  sigemptyset(&action.sa_mask);
  for (const int signal : ENDING_SIGNALS) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
    sigaction(ENDING_SIGNALS[i], nullptr, &actions_before[i]);
    if (actions_before[i].sa_handler != SIG_IGN) sigaction(ENDING_SIGNALS[i], &action, nullptr);
  }
}

/// Creates a new file for `output.target` beside it, with `mode` less the umask, and names
/// it in `output.temporary`; from then on a signal that ends the run removes it. -1 when
/// no such file can be made (errno says why, ALL_NAMES_TAKEN when every name is taken).
int create_beside(OutputFile& output, mode_t mode) {
  catch_ending_signals();
  for (int n = 1; n <= MOST_NEW_FILE_NAMES; ++n) {
    const int size = std::snprintf(output.temporary, sizeof output.temporary,
                                   "%s.kelvor-%ld-%d.tmp", output.target,
                                   static_cast<long>(getpid()), n);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof output.temporary) {
      errno = ENAMETOOLONG;
      break;
    }
    const sigset_t before = hold_ending_signals();
    const int descriptor =
        open(output.temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor >= 0) {
      copy_path(removed_on_signal, output.temporary);
      remove_on_signal = 1;
    }
    let_ending_signals_through(before);
    if (descriptor >= 0) return descriptor;
    if (errno != EEXIST) break;
    if (n == MOST_NEW_FILE_NAMES) errno = ALL_NAMES_TAKEN;
  }
  output.temporary[0] = '\0';
  return -1;
}

/// Gives the file open at `descriptor` the owner, group and permissions in `status`, as
/// far as this process may: only root gives a file away, and a user gives it only a group
/// of the user's own, the group alone when the owner cannot be given. The owner first, as
/// a change of owner clears the set-user-ID bit.
void give_owner_and_mode(int descriptor, const struct stat& status) {
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0 &&
      fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) != 0)
    errno = 0;  // the new file is then copied into the old one, not renamed over it
  fchmod(descriptor, status.st_mode & 07777);
}

/// True when `path` names a file that holds an access control list or an extended
/// attribute of the user's ("user.*"), which a new file in its place would not have. A
/// security label is given to a new file by the system.
bool has_attributes_of_its_own(const char* path) {
#ifdef __linux__
  char names[4096];
  const ssize_t size = listxattr(path, names, sizeof names);
  if (size < 0) return errno == ERANGE;  // too many to list, so surely some of the user's
  for (std::string_view rest(names, static_cast<std::size_t>(size)); !rest.empty();) {
    const std::string_view name = rest.substr(0, rest.find('\0'));
    if (name.starts_with("user.") || name == "system.posix_acl_access" || name == "system.nfs4_acl")
      return true;
    rest.remove_prefix(std::min(rest.size(), name.size() + 1));
  }
#else
  (void)path;
#endif
  return false;
}

/// True when `a` and `b`, whose status is given, are on the same mount: a file that is a
/// mount point (one file mounted over another, as containers do) is not on its folder's.
bool on_one_mount(const char* a, const struct stat& a_status, const char* b,
                  const struct stat& b_status) {
#ifdef STATX_MNT_ID
  struct statx a_mount, b_mount;
  if (statx(AT_FDCWD, a, 0, STATX_MNT_ID, &a_mount) == 0 &&
      statx(AT_FDCWD, b, 0, STATX_MNT_ID, &b_mount) == 0 &&
      (a_mount.stx_mask & b_mount.stx_mask & STATX_MNT_ID) != 0)
    return a_mount.stx_mnt_id == b_mount.stx_mnt_id;
#endif
  return a_status.st_dev == b_status.st_dev;
}

/// True when the new file, renamed over the file it replaces, could be told from it by
/// nothing but its bytes: the old file has no other name, no mount on it, no access
/// control list and no attribute of the user's, and the new one has its owner, group and
/// permissions.
bool can_take_its_place(const OutputFile& output) {
  struct stat old_file, new_file;
  if (stat(output.target, &old_file) != 0 || stat(output.temporary, &new_file) != 0) return false;
  return old_file.st_nlink == 1 && old_file.st_uid == new_file.st_uid &&
         old_file.st_gid == new_file.st_gid &&
         (old_file.st_mode & 07777) == (new_file.st_mode & 07777) &&
         on_one_mount(output.target, old_file, output.temporary, new_file) &&
         !has_attributes_of_its_own(output.target);
}

/// Writes all `size` bytes at `bytes` to `descriptor`. False when a write failed.
bool write_all(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

/// Copies the bytes of the file `from` over those of the file `to`, which keeps all else
/// it has, and cuts it where they end. False when a read, a write or the close failed
/// (errno says why).
bool copy_bytes(const char* from, const char* to) {
  const int source = open(from, O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  const int destination = open(to, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (destination < 0) {
    close_keeping_error(source);
    return false;
  }
  char block[64 * 1024];
  off_t size = 0;
  bool copied = true;
  while (copied) {
    const ssize_t got = read(source, block, sizeof block);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    copied = got > 0 && write_all(destination, block, static_cast<std::size_t>(got));
    size += got;
  }
  copied = copied && ftruncate(destination, size) == 0;
  if (close(destination) != 0) copied = false;
  close_keeping_error(source);
  return copied;
}

/// The new file is no longer removed by a signal: it is in place, removed or kept.
void forget_new_file() { remove_on_signal = 0; }

/// Removes the new file, keeping errno: for a failure. Returns false.
bool remove_new_file(OutputFile& output) {
  const int error = errno;
  std::remove(output.temporary);
  forget_new_file();
  errno = error;
  return false;
}

/// Copies the new file into the file it replaces and removes it, or keeps it when the
/// copy fails. Signals that end the run wait for the copy: cut short, it would leave the
/// old file half written, and the new one removed.
bool copy_into_place(OutputFile& output) {
  const sigset_t before = hold_ending_signals();
  const bool copied = copy_bytes(output.temporary, output.target);
  const int error = errno;
  if (copied) std::remove(output.temporary);
  output.kept = !copied;
  forget_new_file();
  let_ending_signals_through(before);
  errno = error;
  return copied;
}

bool write_in_place(OutputFile& output, const char* path) {
  output.temporary[0] = '\0';
  output.file = std::fopen(path, "wb");
  return output.file != nullptr;
}

/// From here on a write to a pipe that nobody reads fails with EPIPE, as other failed
/// writes do, rather than ending the process unsaid.
void ignore_broken_pipes() {
  static bool ignored = false;
  if (!ignored) std::signal(SIGPIPE, SIG_IGN);
  ignored = true;
}

}  // namespace

void use_host_arguments(int&, char**&) {}

std::size_t count_name_characters(std::string_view name) { return name.size(); }

std::FILE* open_file(const char* path, const char* mode) { return std::fopen(path, mode); }

int last_system_error() { return errno != 0 ? errno : EIO; }

const char* system_error_text(int code) {
  if (code != ALL_NAMES_TAKEN) return std::strerror(code);
  static char text[160];
  const long process = getpid();
  std::snprintf(text, sizeof text,
                "every name for a new file beside it is taken (its name followed by "
                ".kelvor-%ld-1.tmp to .kelvor-%ld-%d.tmp)",
                process, process, MOST_NEW_FILE_NAMES);
  return text;
}

FileKind file_kind(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? kind_of(status) : FileKind::missing;
}

std::FILE* open_for_reading(const char* path, Accept accept, FileKind& kind) {
  // A pipe is read from its first writer on, so it is waited for; anything else is opened
  // without waiting, to see what it is: a serial port would wait here for its line.
  const bool wait = accept == Accept::any_file && file_kind(path) == FileKind::pipe;
  const int descriptor = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
  if (descriptor < 0) {
    // A socket is no file to open: the system says "No such device or address".
    const int error = errno;
    const bool socket = error == ENXIO && file_kind(path) == FileKind::socket;
    kind = socket ? FileKind::socket : FileKind::missing;
    errno = error;
    return nullptr;
  }
  kind = kind_of(descriptor);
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
  return stat(a, &first) == 0 && stat(b, &second) == 0 && is_same_file(first, second);
}

bool open_output_file(OutputFile& output, const char* path) {
  std::signal(SIGXFSZ, SIG_IGN);  // past the file-size limit a write fails with EFBIG
  ignore_broken_pipes();
  output.file = nullptr;
  output.temporary[0] = '\0';
  output.kept = false;
  struct stat status;
  output.replaces = stat(path, &status) == 0;
  if (output.replaces && !S_ISREG(status.st_mode)) return write_in_place(output, path);
  if (!follow_links(path, output.target) ||
      !names_the_file(output.target, output.replaces ? &status : nullptr))
    return write_in_place(output, path);
  // A file the user may not write stays as it is, though a new one could take its place.
  if (output.replaces && !may_write(path)) return false;

  const int descriptor = create_beside(output, output.replaces ? 0600 : 0666);
  if (descriptor < 0)
    return write_in_place_instead(errno, output.replaces) ? write_in_place(output, path) : false;
  if (output.replaces) give_owner_and_mode(descriptor, status);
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
  if (!closed) return remove_new_file(output);
  if (!output.replaces || can_take_its_place(output)) {
    if (std::rename(output.temporary, output.target) == 0) {
      forget_new_file();
      return true;
    }
    if (!output.replaces) return remove_new_file(output);
  }
  // A rename the checks did not foresee to fail (EBUSY, EPERM, EXDEV) copies it too.
  return copy_into_place(output);
}

const char* kept_output_file(const OutputFile& output) {
  return output.kept ? output.temporary : nullptr;
}

void abandon_output_file(OutputFile& output) {
  const int error = errno;
  if (output.file != nullptr) std::fclose(output.file);
  output.file = nullptr;
  if (output.temporary[0] != '\0') remove_new_file(output);
  errno = error;
}

const char* manual_location() { return "man kelvor"; }

void write_standard_stream(std::FILE* stream, const char* text, std::size_t size) {
  ignore_broken_pipes();  // standard output may be a pipe too, whose reader has gone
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
