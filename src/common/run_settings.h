// The parameters of one run: filled from the command line, completed by the scan
// of the animation file, read by the batch writer. One instance lives for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

/// Size of every file-name buffer, terminator included: a name holds at most 79 characters.
constexpr std::size_t NAME_BUFFER_SIZE = 80;

struct RunSettings {
  char base_name[NAME_BUFFER_SIZE] = {};  // scene name without extension; may hold a directory
  char animation_path[NAME_BUFFER_SIZE] = {};
  char template_path[NAME_BUFFER_SIZE] = {};
  char output_path[NAME_BUFFER_SIZE] = {};
  std::int16_t start_frame = -1;  // a negative frame number means "not given"
  std::int16_t end_frame = -1;
  std::int16_t frame_step = 1;  // never below 1
};
