#include "app/file_checks.h"

#include "batch/batch_writer.h"
#include "common/host.h"
#include "common/messages.h"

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
  if (!settings.output_named && (kind == FileKind::device || kind == FileKind::pipe)) {
    explain_failure("the batch file's name comes from the scene name; to write to %s, name it "
                    "with -o", describe_kind(kind));
    fail_with_message("\nOutput file '%s' is %s\n", settings.output_path, describe_kind(kind));
  }
}
