// Fuzzes the frame range scan. The first four bytes are the first and last frame as the
// command line left them (16-bit, little-endian; negative means not given), the rest is
// the animation file. The real scan runs on that file, and the frame range is completed
// from what it found; a plain model of the reading rules must agree with it on the range
// or on the failure. The same bytes are then scanned again after lines that bring them to
// the end of the reader's first read, short lines or long ones by the input's size.
#include <cstddef>
#include <cstdint>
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
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = (value * 10 + (text[i] - '0')) % 65536;
  if (negative) value = (65536 - value) % 65536;
  return value >= 32768 ? static_cast<int>(value - 65536) : static_cast<int>(value);
}

struct ModelResult {
  std::optional<int> start, end;
  const char* failure = nullptr;
};

/// The scan, one byte at a time: CR dropped, 0x1A ends the text, lines cut after a LF or
/// at 255 bytes, a piece counts when it begins with "frame"; then the range completed.
ModelResult model_scan(const std::string& bytes, int start, int end) {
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
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
    if (bytes[i] == '\r') continue;
    piece.push_back(bytes[i]);
    if (bytes[i] == '\n' || piece.size() == LINE_PIECE_LIMIT) take_piece();
  }
  if (!piece.empty()) take_piece();
  if (start < 0 && lowest != 32767) start = lowest;
  if (end < 0 && highest != -32767) end = highest;
  if (start < 0) return {std::nullopt, std::nullopt, "\nNo start frame specified\n"};
  if (end < 0) return {std::nullopt, std::nullopt, "\nNo end frame specified\n"};
  if (start > end) return {std::nullopt, std::nullopt, "\nNo frames generated.\n"};
  return {start, end, nullptr};
}

/// Lines without a frame number, after which the bytes that follow begin `before_edge`
/// bytes before the end of the reader's first read: short lines, which the reader
/// searches through, or long ones, which it takes one by one.
std::string lines_to_the_edge(std::size_t before_edge, bool long_lines) {
  const std::string line =
      long_lines ? std::string(2000, '7') + "\r\n" : "transform \"Ruby\" 1 0 0 0 1 0\r\n";
  const std::size_t size = LINE_SEARCH_READ - before_edge;
  std::string lines;
  while (lines.size() + line.size() + 2 <= size) lines += line;
  return lines + std::string(size - lines.size() - 2, '-') + "\r\n";
}

/// Scans `bytes` as an animation file, completes the range from `start` and `end`, and
/// checks the result against `expected`.
void check_scan(const std::string& path, const std::string& bytes, std::int16_t start,
                std::int16_t end, const ModelResult& expected) {
  write_scratch_file(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  RunSettings settings;
  settings.start_frame = start;
  settings.end_frame = end;
  const int first_free = lowest_free_descriptor();
  try {
    complete_frame_range(settings, scan_animation(path.c_str()));
  } catch (const RunEnded& ended) {
    if (lowest_free_descriptor() != first_free) finding("a failure left a file open");
    if (expected.failure == nullptr || ended.message != expected.failure)
      finding("the scan failed unlike the model");
    return;
  }
  if (lowest_free_descriptor() != first_free) finding("the scan left a file open");
  if (expected.failure != nullptr) finding("the scan succeeded where the model fails");
  if (settings.start_frame != *expected.start || settings.end_frame != *expected.end)
    finding("the scan found another range than the model");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  silence_standard_output();
  static const std::string animation = scratch_path("scan.vue");
  if (size < 4) return 0;
  const std::int16_t start = read_int16(data);
  const std::int16_t end = read_int16(data + 2);
  const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  const ModelResult expected = model_scan(bytes, start, end);
  check_scan(animation, bytes, start, end, expected);
  // Whole lines without a frame number change nothing that the model would find.
  check_scan(animation, lines_to_the_edge(size % 509 + 1, size % 2 != 0) + bytes, start, end,
             expected);
  return 0;
}
