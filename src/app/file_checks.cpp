#include "app/file_checks.h"

#include <cstring>

#include "batch/batch_writer.h"
#include "common/host.h"
#include "common/messages.h"

namespace {

/// Takes for `name`, when it names no file, the name of the one file in its folder that has
/// it in other letter case. False when it names a file, or when no file or several do.
bool take_other_letter_case(char (&name)[NAME_BUFFER_SIZE]) {
  char found[NAME_BUFFER_SIZE];
  char another[NAME_BUFFER_SIZE];
  if (file_kind(name) != FileKind::missing || !find_other_letter_case(name, "", found) ||
      find_other_letter_case(name, found, another))
    return false;
  std::memcpy(name, found, sizeof name);
  return true;
}

/// Gives each letter of `name` the case of the letter in its place in `model`, a name made
/// as it was: "ruby.bat" after "RUBY.VUE" is "RUBY.BAT".
void follow_letter_case(char (&name)[NAME_BUFFER_SIZE], const char* model) {
  const auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
  for (std::size_t i = 0; name[i] != '\0' && model[i] != '\0'; ++i) {
    if (is_upper(model[i]) && is_lower(name[i])) name[i] = static_cast<char>(name[i] - 0x20);
    if (is_lower(model[i]) && is_upper(name[i])) name[i] = static_cast<char>(name[i] + 0x20);
  }
}

/// Ends the process unless the template can be read for every frame (see open_template).
void check_template(const char* path) {
  TextReader template_text;
  open_template(template_text, path);
  close_text_reader(template_text);
}

}  // namespace

void find_scene_files(RunSettings& settings) {
  const bool animation_moved =
      !settings.animation_named && take_other_letter_case(settings.animation_path);
  if (!settings.template_named) take_other_letter_case(settings.template_path);
  if (animation_moved && !settings.output_named)
    follow_letter_case(settings.output_path, settings.animation_path);
}

void check_files_before_writing(const RunSettings& settings) {
  check_template(settings.template_path);
  if (same_file(settings.output_path, settings.template_path))
    fail_with_message("\nOutput file '%s' is the template file '%s'\n", settings.output_path,
                      settings.template_path);
  if (same_file(settings.output_path, settings.animation_path))
    fail_with_message("\nOutput file '%s' is the animation file '%s'\n", settings.output_path,
                      settings.animation_path);
  // A device or a pipe named with -o is the user's choice: -oCON shows the batch file, -oNUL
  // drops it, a pipe's reader gets it (the run waits for one). Made from the scene name, it
  // would write where nobody asked, or wait for ever.
  const FileKind kind = file_kind(settings.output_path);
  if (!settings.output_named && (kind == FileKind::device || kind == FileKind::pipe))
    fail_because(because("the batch file's name comes from the scene name; to write to %s, "
                         "name it with -o", describe_kind(kind)),
                 "\nOutput file '%s' is %s\n", settings.output_path, describe_kind(kind));
}
