// kelvor: writes the DOS batch file that renders a 3ds animation frame by frame, one copy
// of a template per frame, with '$' standing for the scene name and '#' for the frame number.

#include "app/command_line.h"
#include "app/file_checks.h"
#include "batch/batch_writer.h"
#include "common/host.h"
#include "common/run_settings.h"
#include "scan/frame_scan.h"

int main(int argc, char* argv[]) {
  print_banner();
  use_host_arguments(argc, argv);
  RunSettings settings = parse_command_line(argc, argv);
  find_scene_files(settings);
  complete_frame_range(settings, scan_animation(settings.animation_path));
  check_files_before_writing(settings);
  write_batch_file(settings);
  return 0;
}
