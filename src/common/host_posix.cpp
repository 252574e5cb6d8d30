#include "common/host.h"

#include <sys/stat.h>

#include "common/utf8.h"

void use_host_arguments(int&, char**&) {}

std::size_t count_name_characters(std::string_view name) { return name.size(); }

std::FILE* open_file(const char* path, const char* mode) { return std::fopen(path, mode); }

FileKind file_kind(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return FileKind::missing;
  if (S_ISREG(status.st_mode)) return FileKind::regular;
  if (S_ISDIR(status.st_mode)) return FileKind::folder;
  if (S_ISFIFO(status.st_mode)) return FileKind::pipe;
  if (S_ISSOCK(status.st_mode)) return FileKind::socket;
  return FileKind::device;  // a character or block device, the kinds left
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

void write_standard_stream(std::FILE* stream, const char* text, std::size_t size) {
  std::fwrite(text, 1, size, stream);
}

std::uint32_t to_batch_code_page(char (&)[NAME_BUFFER_SIZE]) { return 0; }

unsigned batch_code_page() { return 0; }

std::size_t batch_character_size(std::string_view name, std::size_t at) {
  return text_character_size(name, at);  // the batch file gets the name's bytes
}
