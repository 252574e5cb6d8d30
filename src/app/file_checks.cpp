#include "app/file_checks.h"

#include "batch/batch_writer.h"
#include "common/host.h"
#include "common/messages.h"

namespace {

/// Ends the process unless the template can be read for every frame (see open_template).
void check_template(const char* path) {
  TextReader template_text;
  open_template(template_text, path);
  close_text_reader(template_text);
}

}  // namespace

void check_files_before_writing(const RunSettings& settings) {
  check_template(settings.template_path);
  if (same_file(settings.output_path, settings.template_path))
    fail_with_message("\nOutput file '%s' is the template file '%s'\n", settings.output_path,
                      settings.template_path);
  if (same_file(settings.output_path, settings.animation_path))
    fail_with_message("\nOutput file '%s' is the animation file '%s'\n", settings.output_path,
                      settings.animation_path);
  // A device named with -o is the user's choice: -oCON shows the batch file, -oNUL drops it.
  if (!settings.output_named && file_kind(settings.output_path) == FileKind::device) {
    explain_failure("the batch file's name comes from the scene name; to write to a device, name it "
                    "with -o");
    fail_with_message("\nOutput file '%s' is a device\n", settings.output_path);
  }
}
