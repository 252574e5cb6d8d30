#include "common/parse_int16.h"

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int16_t parse_int16(const char* text) {
  while (is_space(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;

  std::uint32_t value = 0;
  for (; is_digit(*text); ++text) value = value * 10u + static_cast<std::uint32_t>(*text - '0');
  if (negative) value = 0u - value;

  const auto low = static_cast<std::int32_t>(value & 0xFFFFu);
  return static_cast<std::int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}
