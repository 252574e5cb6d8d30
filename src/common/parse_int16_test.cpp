#include "common/parse_int16.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace std::literals;

TEST(ParseInt16, ReadsSignsDigitsAndWrapsTo16Bits) {
  const struct {
    std::string_view text;
    int expected;
  } cases[] = {
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"abc", 0},
      {"0", 0},
      {"+7", 7},
      {"-4", -4},
      {"12abc", 12},
      {"5 6", 5},
      {"\t\n\v\f\r 42", 42},  // bytes 9 to 13 and space are skipped
      {"\x08" "42", 0},       // backspace is not white space
      {"+-3", 0},             // one sign only
      {"- 3", 0},             // nothing between sign and digits
      {"007", 7},
      {"32767", 32767},
      {"32768", -32768},
      {"65535", -1},
      {"65536", 0},
      {"70000", 4464},
      {"-32768", -32768},
      {"-32769", 32767},
      {"-65536", 0},
      {"4294967296", 0},  // 2^32: the 32-bit accumulator wraps
      {"4294967301", 5},
      {"99999999999999999999", -1},  // wraps many times, never traps
      // The number ends with the text, or at a NUL as a C string does.
      {"1234"sv.substr(0, 2), 12},
      {" -"sv.substr(0, 1), 0},
      {"3\0 4"sv, 3},
      {"3\0" "4"sv, 3},
      {" \0 5"sv, 0},
      {"\0" "5"sv, 0},
      {"-\0" "5"sv, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_int16(c.text), c.expected) << testing::PrintToString(std::string(c.text));
}
