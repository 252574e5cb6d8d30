#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace std::literals;

TEST(Utf8, TellsUtf8FromOtherBytes) {
  const struct {
    std::string_view text;
    bool utf8;
  } cases[] = {
      {"", true},
      {"ruby\0"sv, true},
      {"é", true},                 // C3 A9
      {"ソ", true},                // E3 82 BD
      {"ก", true},                 // E0 B8 81: E0 leads a three-byte character
      {"\xF0\x9D\x92\x9C", true},  // U+1D49C, four bytes
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last
      {"\xE9t\xE9", false},        // Latin-1
      {"\xC3", false},             // cut short
      {"\xE3\x82", false},
      {"\xA9", false},             // a continuation byte alone
      {"\xC0\xAF", false},         // '/' written long
      {"\xE0\x80\xAF", false},
      {"\xF0\x80\x80\xAF", false},
      {"\xED\xA0\x80", false},     // a surrogate, U+D800
      {"\xF4\x90\x80\x80", false}, // past U+10FFFF
      {"\xFF", false},
      {"\xC3\x28", false},         // a lead without its continuation
  };
  for (const auto& c : cases) EXPECT_EQ(is_utf8(c.text), c.utf8) << testing::PrintToString(c.text);
}

TEST(Utf8, CharactersAreWholeInUtf8AndBytesOtherwise) {
  const struct {
    std::string_view text;
    std::size_t at, size;
  } cases[] = {
      {"aé", 0, 1}, {"aé", 1, 2}, {"ソ", 0, 3}, {"ก", 0, 3}, {"\xF0\x9D\x92\x9C", 0, 4},
      {"\xE9t\xE9", 0, 1},  // Latin-1: bytes
      {"é\xFF", 0, 1},      // not UTF-8 as a whole: bytes
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_character_size(c.text, c.at), c.size)
        << testing::PrintToString(c.text) << " at " << c.at;
}
