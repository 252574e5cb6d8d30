// Fuzzes the frame range scan. The first four bytes are the first and last frame as the
// command line left them (16-bit, little-endian; negative means not given), the rest is
// the animation file. The real scan runs on that file, and a plain model of the reading
// rules must agree with it on the range or on the failure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "run_ended.h"
#include "scan/frame_scan.h"

namespace {

std::int16_t read_int16(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

/// The number at the start of `text` (up to a NUL or its end), by the command line's
/// rules, computed modulo 65536 step by step.
int model_number(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = (value * 10 + (text[i] - '0')) % 65536;
  if (negative) value = (65536 - value) % 65536;
  return value >= 32768 ? static_cast<int>(value - 65536) : static_cast<int>(value);
}

struct ModelResult {
  std::optional<int> start, end;
  const char* failure = nullptr;
};

/// The scan, one byte at a time: CR dropped, 0x1A ends the text, lines cut after a LF or
/// at 255 bytes, a piece counts when it begins with "frame".
ModelResult model_scan(const std::uint8_t* bytes, std::size_t size, int start, int end) {
  int lowest = 32767, highest = -32767;
  std::string piece;
  auto take_piece = [&] {
    if (piece.compare(0, 5, "frame") == 0) {
      const std::string after = piece.substr(5, piece.find('\0', 5) - 5);
      const int frame = model_number(after);
      if (frame < lowest) lowest = frame;
      if (frame > highest) highest = frame;
    }
    piece.clear();
  };
  for (std::size_t i = 0; i < size && bytes[i] != 0x1A; ++i) {
    if (bytes[i] == '\r') continue;
    piece.push_back(static_cast<char>(bytes[i]));
    if (bytes[i] == '\n' || piece.size() == LINE_PIECE_LIMIT) take_piece();
  }
  if (!piece.empty()) take_piece();
  if (start < 0 && lowest != 32767) start = lowest;
  if (end < 0 && highest != -32767) end = highest;
  if (start < 0) return {std::nullopt, std::nullopt, "\nNo start frame specified\n"};
  if (end < 0) return {std::nullopt, std::nullopt, "\nNo end frame specified\n"};
  return {start, end, nullptr};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  silence_standard_output();
  static const std::string animation = scratch_path("scan.vue");
  if (size < 4) return 0;
  RunSettings settings;
  settings.start_frame = read_int16(data);
  settings.end_frame = read_int16(data + 2);
  write_scratch_file(animation, data + 4, size - 4);
  if (animation.size() >= sizeof settings.animation_path) finding("scratch path too long");
  std::memcpy(settings.animation_path, animation.c_str(), animation.size() + 1);

  const ModelResult expected = model_scan(data + 4, size - 4, settings.start_frame, settings.end_frame);
  const int first_free = lowest_free_descriptor();
  try {
    scan_frame_range(settings);
  } catch (const RunEnded& end) {
    if (lowest_free_descriptor() != first_free) finding("a failure left a file open");
    if (expected.failure == nullptr || end.message != expected.failure) finding("the scan failed unlike the model");
    return 0;
  }
  if (lowest_free_descriptor() != first_free) finding("the scan left a file open");
  if (expected.failure != nullptr) finding("the scan succeeded where the model fails");
  if (settings.start_frame != *expected.start || settings.end_frame != *expected.end)
    finding("the scan found another range than the model");
  return 0;
}
