// The one place where text becomes a number.
#pragma once

#include <cstdint>
#include <string_view>

/// Reads a decimal number the way the command line and the animation file write it:
/// leading white space (bytes 9 to 13 and space) is skipped, one optional '+' or '-' is
/// taken, then digits up to the end of `text` or the first byte that is not a digit, so
/// that a NUL ends the number as it ends a C string. No digits gives 0.
/// The value is accumulated in 32 bits, wrapping, negated for '-', and its low 16 bits
/// are returned as a signed number: 32768 gives -32768, 65535 gives -1, 65536 gives 0.
std::int16_t parse_int16(std::string_view text);
