/*
 * Reads a signed decimal number from text and wraps it to 16 bits. It skips leading white space
 * and one sign, reads digits up to the first other byte, and ignores what follows.
 */
#include "common/parse_int16.h"

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int16_t parse_int16(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;

  std::uint32_t value = 0;
  // Text with no digits gives 0. Long input wraps modulo 2^32, which leaves the low 16 bits
  // unchanged.
  for (; at < text.size() && is_digit(text[at]); ++at)
    value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
  if (negative) value = 0u - value;

  // The low 16 bits are read as two's complement: 40000 gives 40000 - 65536 = -25536, and -1
  // leaves 0xFFFF, which gives -1.
  const auto low = static_cast<std::int32_t>(value & 0xFFFFu);
  return static_cast<std::int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}
