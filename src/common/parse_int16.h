// The one place where text becomes a number.
#pragma once

#include <cstdint>

/// Reads a decimal number the way the command line and the animation file write it:
/// leading white space (bytes 9 to 13 and space) is skipped, one optional '+' or '-' is
/// taken, then digits up to the first byte that is not a digit. No digits gives 0.
/// The value is accumulated in 32 bits, wrapping, negated for '-', and its low 16 bits
/// are returned as a signed number: 32768 gives -32768, 65535 gives -1, 65536 gives 0.
std::int16_t parse_int16(const char* text);
