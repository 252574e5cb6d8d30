// The parameters of one run: given by the command line, the frame range completed from
// the animation file, read by the batch writer. One instance lives for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

#include <host_limits.h>

/// Characters a file name may have.
constexpr std::size_t NAME_LIMIT = 79;

/// Bytes of every file-name buffer, terminator included.
constexpr std::size_t NAME_BUFFER_SIZE = NAME_CHARACTER_BYTES * NAME_LIMIT + 1;

struct RunSettings {
  // The scene name without its extension, as the batch file spells it (see host.h); may
  // hold a directory.
  char base_name[NAME_BUFFER_SIZE] = {};
  char animation_path[NAME_BUFFER_SIZE] = {};
  char template_path[NAME_BUFFER_SIZE] = {};
  char output_path[NAME_BUFFER_SIZE] = {};
  // Each name was given with -a, -t or -o, not made from the scene name.
  bool animation_named = false;
  bool template_named = false;
  bool output_named = false;
  std::int16_t start_frame = -1;  // a negative frame number means "not given"
  std::int16_t end_frame = -1;
  std::int16_t frame_step = 1;  // never below 1
};
