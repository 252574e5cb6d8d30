// Checks made before the batch file is created, so that a run never destroys its own input
// or a good batch file for a template it cannot read, and never waits forever on a
// template it cannot read again for every frame.
#pragma once

#include "common/run_settings.h"

/// Ends the process with status 1 when the template is not a regular file (a folder, a
/// device, a pipe or a socket, links followed) or cannot be opened for reading, or when
/// the output path names the template or the animation (under any spelling, or through a
/// symbolic or hard link). So a run that cannot read its template leaves any batch file of
/// that name as it was.
void check_files_before_writing(const RunSettings& settings);
