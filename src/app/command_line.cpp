#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "common/failure.h"
#include "common/parse_int16.h"

namespace {

constexpr const char* NAME_TOO_LONG = "File name too long (at most 79 characters).";

void print_usage_and_fail() {
  std::fputs("Usage: kelvor inputfile [options]\n\n", stdout);
  std::fputs("Options: -a<filename> - Specifies name of the 3ds animation (.vue) file\n", stdout);
  std::fputs("         -t<filename> - Specifies name of the template (.tpl) file\n", stdout);
  std::fputs("         -o<filename> - Specifies name of the output (.bat) file\n", stdout);
  std::fputs("         -snnn        - Start animation at frame nnn\n", stdout);
  std::fputs("         -ennn        - End animation at frame nnn\n", stdout);
  std::fputs("         -pnnn        - Render every nnn'th frane\n", stdout);
  std::fputs("\nex. kelvor ruby -aruby.vue -tani.tpl -oruby.bat -s0 -e10\n\n", stdout);
  end_process(1);
}

/// Copies `source` into `name`; ends the process when it does not fit.
void copy_name(char (&name)[NAME_BUFFER_SIZE], const char* source) {
  std::size_t length = 0;
  while (length < sizeof name && source[length] != '\0') ++length;
  if (length == sizeof name) fail_with_message(NAME_TOO_LONG, 1);
  std::memcpy(name, source, length + 1);
}

/// A frame number from an option value; an empty value leaves `frame` as it was.
void read_frame_number(const char* value, std::int16_t& frame) {
  if (*value != '\0') frame = parse_int16(value);
}

void read_option(const char* arg, RunSettings& settings) {
  const char* value = arg[1] == '\0' ? arg + 1 : arg + 2;
  switch (upcase_ascii(arg[1])) {
    case 'A': copy_name(settings.animation_path, value); break;
    case 'T': copy_name(settings.template_path, value); break;
    case 'O': copy_name(settings.output_path, value); break;
    case 'S': read_frame_number(value, settings.start_frame); break;
    case 'E': read_frame_number(value, settings.end_frame); break;
    case 'P':
      read_frame_number(value, settings.frame_step);
      if (settings.frame_step < 1) settings.frame_step = 1;
      break;
    default:
      std::printf("\nInvalid option -%c\n", arg[1]);
      end_process(1);
  }
}

void read_file_name(const char* arg, RunSettings& settings) {
  if (settings.base_name[0] != '\0') fail_with_message("Too many file names specified.", 1);
  copy_name(settings.base_name, arg);
  set_extension(settings.base_name, "", true);
}

/// Gives every file name left empty the base name, then every name without an
/// extension its default one.
void complete_file_names(RunSettings& settings) {
  if (settings.base_name[0] == '\0') fail_with_message("No file name specified", 1);
  struct {
    char (&name)[NAME_BUFFER_SIZE];
    const char* extension;
  } const names[] = {{settings.animation_path, "vue"},
                     {settings.template_path, "tpl"},
                     {settings.output_path, "bat"}};
  for (const auto& n : names) {
    if (n.name[0] == '\0') {
      copy_name(n.name, settings.base_name);
      set_extension(n.name, n.extension, true);
    }
  }
  for (const auto& n : names) set_extension(n.name, n.extension, false);
}

}  // namespace

void parse_command_line(int argc, char* argv[], RunSettings& settings) {
  std::fputs("\n\nVELKARO Animation Utility\n", stdout);
  std::fputs("\n", stdout);
  if (argc < 2) print_usage_and_fail();

  settings = RunSettings{};
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' || argv[i][0] == '/')
      read_option(argv[i], settings);
    else
      read_file_name(argv[i], settings);
  }
  complete_file_names(settings);
}

void set_extension(char (&name)[NAME_BUFFER_SIZE], const char* extension, bool force) {
  const char* final_component = name;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') final_component = p + 1;
  const char* dot = std::strchr(final_component, '.');
  if (dot != nullptr && !force) return;

  const std::size_t at = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
  const std::size_t extension_length = std::strlen(extension);
  if (extension_length == 0) {
    name[at] = '\0';
    return;
  }
  if (at + 1 + extension_length >= sizeof name) fail_with_message(NAME_TOO_LONG, 1);
  name[at] = '.';
  std::memcpy(name + at + 1, extension, extension_length + 1);
}

char upcase_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }
