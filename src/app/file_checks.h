// Checks made before the batch file is created, so that a run never destroys its own input,
// never writes where nobody asked, and never waits forever on a template it cannot read
// again for every frame; and the scene's files found as DOS and Windows find them.
#pragma once

#include "common/run_settings.h"

/// Finds the scene's files where DOS and Windows would: a name made from the scene name (not
/// one given with -a or -t) that names no file, where exactly one file in its folder has that
/// name in other letter case (RUBY.VUE, as DOS tools write it, for ruby.vue), becomes that
/// file's name. A batch file's name made from the scene name then takes the letter case of
/// the animation's name as found (RUBY.BAT); the scene name, which '$' gives, stays as typed.
/// Where several files have the name in other letter case, none is taken, and the failure to
/// open it names them (see list_other_letter_cases in common/file_names.h).
void find_scene_files(RunSettings& settings);

/// Ends the process with status 1 when the template cannot be read for every frame (see
/// open_template in batch/batch_writer.h), when the output path names the template or the
/// animation (under any spelling, or through a symbolic or hard link), or when an output
/// path made from the scene name names a device (on Windows "aux" gives aux.bat, which is
/// the serial port) or a pipe. So a run that would fail there leaves any batch file of that
/// name as it was.
void check_files_before_writing(const RunSettings& settings);
