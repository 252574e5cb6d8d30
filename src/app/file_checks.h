// Checks made before the batch file is created, so that a run never destroys its own input
// and never waits forever on a template it cannot read again for every frame.
#pragma once

#include "common/run_settings.h"

/// Ends the process with status 1 when the output path names the template or the animation
/// (under any spelling, or through a symbolic or hard link), or when the template is a
/// folder, a pipe or a socket. Names that do not exist yet pass: opening them reports
/// the failure later.
void check_files_before_writing(const RunSettings& settings);
