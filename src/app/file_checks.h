// Checks made before the batch file is created, so that a run never destroys its own input,
// never writes where nobody asked, and never waits forever on a template it cannot read
// again for every frame.
#pragma once

#include "common/run_settings.h"

/// Ends the process with status 1 when the template cannot be read for every frame (see
/// open_template in batch/batch_writer.h), when the output path names the template or the animation (under any
/// spelling, or through a symbolic or hard link), or when an output path made from the
/// scene name names a device (on Windows "aux" gives aux.bat, which is the serial port).
/// So a run that would fail there leaves any batch file of that name as it was.
void check_files_before_writing(const RunSettings& settings);
