#include "app/command_line.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/file_names.h"
#include "common/host.h"
#include "common/messages.h"
#include "common/parse_int16.h"
#include "common/utf8.h"

namespace {

// "frane" is how users have always seen it; it stays as it is.
[[noreturn]] void fail_with_usage() {
  fail_with_message(
      "Usage: kelvor inputfile [options]\n\n"
      "Options: -a<filename> - Specifies name of the 3ds animation (.vue) file\n"
      "         -t<filename> - Specifies name of the template (.tpl) file\n"
      "         -o<filename> - Specifies name of the output (.bat) file\n"
      "         -snnn        - Start animation at frame nnn\n"
      "         -ennn        - End animation at frame nnn\n"
      "         -pnnn        - Render every nnn'th frane\n"
      "\nex. kelvor ruby -aruby.vue -tani.tpl -oruby.bat -s0 -e10\n\n");
}

/// Characters of the longest name that the message about a name too long shows whole.
constexpr std::size_t SHOWN_NAME_LIMIT = 100;

/// Ends the run with the message for a name too long, which shows the name as it would
/// have been: `name` with `extension`, if any, or the start of a very long `name`.
[[noreturn]] void fail_with_long_name(std::string_view name, const char* extension) {
  if (count_name_characters(name) > SHOWN_NAME_LIMIT) {
    const bool utf8 = is_utf8(name);
    std::size_t cut = 0;  // the bytes of the whole characters that fit SHOWN_NAME_LIMIT
    for (std::size_t shown = 0; cut < name.size();) {
      const std::size_t size = utf8 ? utf8_character_size(name[cut]) : 1;
      shown += count_name_characters({name.data() + cut, size});
      if (shown > SHOWN_NAME_LIMIT) break;
      cut += size;
    }
    fail_with_message("\nFile name too long (at most %d characters): '%.*s...'\n",
                      static_cast<int>(NAME_LIMIT), static_cast<int>(cut), name.data());
  }
  fail_with_message("\nFile name too long (at most %d characters): '%.*s%s%s'\n",
                    static_cast<int>(NAME_LIMIT), static_cast<int>(name.size()), name.data(),
                    *extension != '\0' ? "." : "", extension);
}

/// Copies `source` into `name`, terminated; ends the process when it does not fit.
void copy_name(char (&name)[NAME_BUFFER_SIZE], std::string_view source) {
  if (source.size() >= sizeof name || count_name_characters(source) > NAME_LIMIT)
    fail_with_long_name(source, "");
  source.copy(name, source.size());
  name[source.size()] = '\0';
}

/// A number from an option value; an empty value leaves `number` as it was.
void read_option_number(std::string_view value, std::int16_t& number) {
  if (!value.empty()) number = parse_int16(value);
}

void read_option(const char* arg, RunSettings& settings) {
  const std::string_view option(arg);
  const std::string_view value(arg[1] == '\0' ? arg + 1 : arg + 2);
  switch (upcase_ascii(arg[1])) {
    case 'A':
      copy_name(settings.animation_path, value);
      settings.animation_named = !value.empty();
      break;
    case 'T':
      copy_name(settings.template_path, value);
      settings.template_named = !value.empty();
      break;
    case 'O':
      copy_name(settings.output_path, value);
      settings.output_named = !value.empty();
      break;
    case 'S': read_option_number(value, settings.start_frame); break;
    case 'E': read_option_number(value, settings.end_frame); break;
    case 'P':
      read_option_number(value, settings.frame_step);
      if (settings.frame_step < 1) settings.frame_step = 1;
      break;
    default: {
      // The letter as typed: a whole character, or the NUL after a lone '-' or '/'.
      const std::size_t letter = option.size() > 1 ? text_character_size(option, 1) : 1;
      fail_because(
          because("without arguments kelvor prints its usage; for the manual, see %s",
                  manual_location()),
          "\nInvalid option -%c%.*s\n", arg[1], static_cast<int>(letter - 1), arg + 2);
    }
  }
}

bool is_option(const char* arg) { return arg[0] == '-' || arg[0] == '/'; }

/// True when `arg` is an option whose letter takes a value, given none: "-s", "/o".
bool lacks_value(const char* arg) {
  return is_option(arg) && arg[1] != '\0' && arg[2] == '\0' &&
         std::strchr("ATOSEP", upcase_ascii(arg[1])) != nullptr;
}

/// Why a second name was given, when the option before it was given no value: `spaced` is
/// that option and the name ("-s", "5"), or null.
Cause why_second_name(const char* const* spaced) {
  if (spaced == nullptr) return {};
  return because("a value follows its letter without a space: %s%s, not %s %s", spaced[0],
                 spaced[1], spaced[0], spaced[1]);
}

/// Takes the scene name. One whose last part is empty once its extension is removed
/// (".ruby", "dir/", "C:") gives no base name, as if it had not been given. `spaced`, when
/// not null, is the last option given no value and the argument after it ("-s", "5"): the
/// likely cause of a second name.
void read_file_name(const char* arg, RunSettings& settings, const char* const* spaced) {
  if (settings.base_name[0] != '\0')
    fail_because(why_second_name(spaced), "\nToo many file names specified.\n");
  copy_name(settings.base_name, arg);
  remove_extension(settings.base_name);
  if (settings.base_name[find_last_part(settings.base_name, text_character_size)] == '\0')
    settings.base_name[0] = '\0';
}

/// Gives every file name left empty the base name, then every name without an
/// extension its default one.
void complete_file_names(RunSettings& settings) {
  if (settings.base_name[0] == '\0') fail_with_message("\nNo file name specified\n");
  struct {
    char (&name)[NAME_BUFFER_SIZE];
    const char* extension;
  } const names[] = {{settings.animation_path, "vue"},
                     {settings.template_path, "tpl"},
                     {settings.output_path, "bat"}};
  for (const auto& n : names) {
    if (n.name[0] == '\0') {
      copy_name(n.name, settings.base_name);
      add_missing_extension(n.name, n.extension);
    }
  }
  for (const auto& n : names) add_missing_extension(n.name, n.extension);
}

}  // namespace

void print_banner() {
  print_message("\n\nVELKARO Animation Utility\n");
  print_message("\n");
}

RunSettings parse_command_line(int argc, char* argv[]) {
  if (argc < 2) fail_with_usage();

  RunSettings settings;
  const char* const* spaced = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (is_option(argv[i])) {
      read_option(argv[i], settings);
      continue;
    }
    if (i > 1 && lacks_value(argv[i - 1])) spaced = argv + i - 1;
    read_file_name(argv[i], settings, spaced);
  }
  complete_file_names(settings);
  if (const std::uint32_t lacking = to_batch_code_page(settings.base_name))
    fail_with_message(
        "\nUnable to write the name '%s' in the batch file: code page %u has no U+%04X\n",
        settings.base_name, batch_code_page(), static_cast<unsigned>(lacking));
  return settings;
}

void remove_extension(char (&name)[NAME_BUFFER_SIZE]) {
  if (char* dot = std::strchr(name + find_last_part(name, text_character_size), '.')) *dot = '\0';
}

void add_missing_extension(char (&name)[NAME_BUFFER_SIZE], const char* extension) {
  if (std::strchr(name + find_last_part(name, text_character_size), '.') != nullptr) return;
  const std::size_t at = std::strlen(name);
  const std::size_t extension_length = std::strlen(extension);
  if (at + 1 + extension_length >= sizeof name ||
      count_name_characters({name, at}) + 1 + extension_length > NAME_LIMIT)
    fail_with_long_name({name, at}, extension);
  name[at] = '.';
  std::memcpy(name + at + 1, extension, extension_length + 1);
}

char upcase_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }
