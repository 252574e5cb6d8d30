/*
 * Checks whether a byte string is well-formed UTF-8 and sizes characters by their lead byte.
 * is_utf8 steps through the text using utf8_character_size, and text_character_size falls back to
 * single bytes unless the whole text passes is_utf8.
 */
#include "common/utf8.h"

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t size = utf8_character_size(text[at]);
    if (size == 1) {
      // A size of 1 with the top bit set means a continuation byte, C0, C1 or F5 to FF, none of
      // which may lead.
      if (lead >= 0x80) return false;
      ++at;
      continue;
    }
    if (text.size() - at < size) return false;
    // The second byte's range rules out overlong forms, surrogates and code points past
    // U+10FFFF; every later byte is a plain continuation byte.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // For example, E0 80 AF is refused because 80 is below E0's low bound A0.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return false;
    for (std::size_t i = 2; i < size; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    at += size;
  }
  return true;
}

std::size_t utf8_character_size(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 1;
}

std::size_t text_character_size(std::string_view text, std::size_t at) {
  return is_utf8(text) ? utf8_character_size(text[at]) : 1;
}
